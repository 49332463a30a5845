# Every third-party library the suite uses, found once here so that areas only link.
find_package(PkgConfig REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(Boost 1.81 REQUIRED COMPONENTS json)
# Info.plist files.
find_package(EXPAT REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Network)
pkg_check_modules(JSC REQUIRED IMPORTED_TARGET javascriptcoregtk-4.1)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
# SHA-256 digests. Nettle rather than libcrypto: libcrypto makes every program that links it
# bind 21,000 relocations and run its own set-up at each start, about 3 ms of CPU where Nettle
# costs 0.2 ms.
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
# The XDG default applications (the .eml default), through GLib's application information.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
# The journal, where log lines keep their category as a field.
# The parse service's system-call filter.
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
if(LW_TESTS)
  find_package(GTest REQUIRED)
  # Key presses in the widget tests go through Qt's own shortcut map.
  find_package(Qt6 REQUIRED COMPONENTS Test)
endif()
if(LW_BENCH)
  find_package(benchmark REQUIRED)
endif()
