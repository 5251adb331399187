# The build folder and every cmake option of a test.sh run, for its mode ("",
# sanitize or release): sets `build` and `options`. Each of the project's own
# options is set here, so that a cache another build left in the folder (a
# build without tests, a web-only build) never decides what is tested.
test_build() {
  # The upstream program's static C++ run-time is what the suite tests (the
  # Debian packages' build, which shares it, is tested by debian_packages).
  local tests=(-DZYM_TESTS=ON -DZYM_WEB=ON -DZYM_WERROR=ON -DZYM_STATIC_RUNTIME=ON)
  case "${1:-}" in
    "")
      build=build/release
      options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYM_SANITIZE=OFF -DZYM_PACKAGE_TEST=ON "${tests[@]}")
      ;;
    sanitize)
      build=build/sanitize
      # The package build compiles the whole program again: one mode is enough.
      options=(-DCMAKE_BUILD_TYPE=Debug -DZYM_SANITIZE=ON -DZYM_PACKAGE_TEST=OFF "${tests[@]}")
      ;;
    release)
      build=build/release-O3
      options=(-DCMAKE_BUILD_TYPE=Release -DZYM_SANITIZE=OFF -DZYM_PACKAGE_TEST=OFF "${tests[@]}")
      ;;
    *)
      echo "test.sh: unknown mode '$1' (none, sanitize or release)" >&2
      return 1
      ;;
  esac
}
