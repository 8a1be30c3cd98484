/* Linked into the sanitizer build's executables: dlclose leaves every library loaded, so that
   LeakSanitizer at exit can still name the GL driver or SDL module a leaked block came from. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
