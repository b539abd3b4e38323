#include "main/run.h"

int main() { hm::run(); }
