#include "composer/svg/librsvg_renderer.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/svg/svg_module.h"

namespace glyphstrip {
namespace {

// Where the installed module lies from the installed programs' folder
// (packaging puts it in a folder of the package's own under the library
// folder).
#ifndef GLYPHSTRIP_SVG_MODULE_FROM_BIN
#error "GLYPHSTRIP_SVG_MODULE_FROM_BIN names the module's folder from the programs' folder"
#endif

void Check(int status) {
  if (status == kGlyphstripSvgOk) return;
  if (status == kGlyphstripSvgNoMemory) RaiseOutOfMemory();
  throw EInvalidGraphic(std::string(SInvalidBitmap));
}

// The module beside the running program, as installed (or unpacked from the
// package anywhere): found from the program's own path, never from the
// current folder.
std::filesystem::path ModuleBesideProgram() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (program.parent_path() / GLYPHSTRIP_SVG_MODULE_FROM_BIN / kSvgModuleFile)
      .lexically_normal();
}

// The module in a folder of the program's library search path (its run path
// first), asked of the dynamic loader. dlopen would search a bare name by the
// run path of whoever calls it, which under a sanitizer is the sanitizer's
// runtime rather than the program. Only absolute folders: never the current
// one.
std::filesystem::path ModuleOnSearchPath() {
  void* const program = dlopen(nullptr, RTLD_NOW);
  Dl_serinfo size{};
  if (program == nullptr || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) return {};
  std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
  auto* const info = reinterpret_cast<Dl_serinfo*>(storage.data());
  if (dlinfo(program, RTLD_DI_SERINFOSIZE, info) != 0 ||
      dlinfo(program, RTLD_DI_SERINFO, info) != 0) {
    return {};
  }
  for (unsigned i = 0; i < info->dls_cnt; ++i) {
    const std::filesystem::path folder(info->dls_serpath[i].dls_name);
    std::error_code error;
    if (folder.is_absolute() && std::filesystem::exists(folder / kSvgModuleFile, error)) {
      return folder / kSvgModuleFile;
    }
  }
  return {};
}

[[noreturn]] void NoModule(const std::string& path, const char* why) {
  throw EFOpenError(FormatMessage(SFOpenErrorEx, {path, why}));
}

// Opened once, at the first SVG document, and kept for the life of the
// process. The installed programs (and theirs in the build tree, which
// mirrors the installed layout) find it from their own folder; the build's
// tests and benchmarks by their run path. Missing, it is named where the
// installed layout has it.
const GlyphstripSvgModule* OpenModule() {
  const std::filesystem::path beside = ModuleBesideProgram();
  std::error_code error;
  std::filesystem::path path = beside;
  if (beside.empty() || !std::filesystem::exists(beside, error)) path = ModuleOnSearchPath();
  if (path.empty()) NoModule(beside.string(), SysErrorMessage(ENOENT).c_str());
  void* const library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) NoModule(path.string(), dlerror());
  using TEntry = const GlyphstripSvgModule* (*)();
  const auto entry = reinterpret_cast<TEntry>(dlsym(library, kSvgModuleEntry));
  const GlyphstripSvgModule* const module = entry == nullptr ? nullptr : entry();
  if (module == nullptr || module->version != kGlyphstripSvgModuleVersion) {
    dlclose(library);
    NoModule(path.string(), SysErrorMessage(ENOEXEC).c_str());
  }
  return module;
}

const GlyphstripSvgModule& Module() {
  // A failed opening throws out of the initialisation, so the next SVG
  // document tries again.
  static const GlyphstripSvgModule* const module = OpenModule();
  return *module;
}

}  // namespace

TLibrsvgRenderer::TLibrsvgRenderer(std::span<const std::uint8_t> document) : module_(&Module()) {
  Check(module_->open(document.data(), document.size(), &handle_));
}

TLibrsvgRenderer::~TLibrsvgRenderer() {
  module_->close(handle_);
}

TLibrsvgRenderer::TSizeFrom TLibrsvgRenderer::OwnSize(double& width, double& height) const {
  switch (module_->own_size(handle_, &width, &height)) {
    case kGlyphstripSvgSizeWidthAndHeight:
      return TSizeFrom::kWidthAndHeight;
    case kGlyphstripSvgSizeViewBox:
      return TSizeFrom::kViewBox;
    default:
      return TSizeFrom::kNone;
  }
}

void TLibrsvgRenderer::Render(double own_width, double own_height, std::int32_t width,
                              std::int32_t height, std::uint8_t* pixels, std::size_t stride) const {
  Check(module_->render(handle_, own_width, own_height, width, height, pixels, stride));
}

}  // namespace glyphstrip
