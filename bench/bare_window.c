// A bare WebKitGTK window: one web view, nothing else. The baseline the load benchmark compares
// the program with; written in C so that no interpreter weighs on the baseline's memory.
//
// Usage: bare-window URL WIDTHxHEIGHT default|never
// The last argument is the web view's hardware-acceleration policy, given at creation as the
// program gives it: the engine's default, or never (no compositing).
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  int width = 0;
  int height = 0;
  if (argc != 4 || sscanf(argv[2], "%dx%d", &width, &height) != 2 ||
      (strcmp(argv[3], "default") != 0 && strcmp(argv[3], "never") != 0)) {
    fprintf(stderr, "usage: %s URL WIDTHxHEIGHT default|never\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  WebKitSettings* settings = webkit_settings_new();
  if (strcmp(argv[3], "never") == 0) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}
