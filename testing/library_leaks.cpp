// What the leak checker may leave out under a sanitizer: memory that Debian's
// libraries under librsvg keep and never give back, which is theirs and not
// the program's. fontconfig builds its configuration and caches once, when
// the first text is laid out, and keeps them for the life of the process;
// libxml2, as librsvg drives it, keeps the text of each entity a document
// declares (about a hundred bytes an entity). Both by the library's name:
// where no symbolizer is installed a report names modules, not functions,
// and the shortened stack of a library built without frame pointers may
// hold no more than the allocation and the library's frame.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libxml2.so\n";
}
