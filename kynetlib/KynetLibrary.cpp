// The shared library's own translation unit. The exported functions live in
// the api layers; this file only anchors the library when none are linked.
namespace ky {
[[maybe_unused]] static const char kLibraryName[] = "KynetLib_Tdl";
}
