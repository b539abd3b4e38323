#!/usr/bin/env bash
# Fails when portable code reaches into a platform, or the framework into the layers above it.
# Portable: src/framework, src/main, src/pill, src/stop_alerts, config. Backends live in
# src/platform/<name>/ and are the only place for platform headers.
set -uo pipefail
cd "$(dirname "$0")/.."

portable=(src/framework src/main src/pill src/stop_alerts config)
# Platform headers: X11, GTK/GDK, GLib/GIO, WebKit, POSIX-only and Windows headers.
platform_header='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](X11/|gtk/|gdk/|gdk-pixbuf/|glib|gio/|glib/|gobject/|webkit|webkit2/|jsc/|libsoup|unistd\.h|sys/|fcntl\.h|pthread\.h|signal\.h|dlfcn\.h|pwd\.h|poll\.h|termios\.h|spawn\.h|dirent\.h|windows\.h|winsock|shellapi\.h|shlobj\.h|objbase\.h|wrl|WebView2|process\.h|io\.h|platform/)'
failed=0

report() {
  echo "layers: $1" >&2
  failed=1
}

# One grep per rule over every file: a loop of greps per file takes a minute on a busy machine.
mapfile -t files < <(find "${portable[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) | sort)
while IFS= read -r hit; do
  report "platform header: $hit"
done < <(grep -H -n -E "$platform_header" "${files[@]}")
while IFS= read -r hit; do
  report "platform test: $hit"
done < <(grep -H -n -E '\b_WIN32\b|\b__linux__\b|\b__APPLE__\b' "${files[@]}")

# The framework knows nothing of the shell, the configuration or a backend.
mapfile -t framework_files < <(find src/framework -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
while IFS= read -r hit; do
  report "framework reaches up: $hit"
done < <(grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(main|pill|stop_alerts|config|platform)/' "${framework_files[@]}")

if [ "$failed" -ne 0 ]; then
  echo "layers: portable code must stay free of platform headers; see src/framework/README.md" >&2
  exit 1
fi
echo "layers: ok"
