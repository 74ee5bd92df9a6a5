#include "platform/files/png.hpp"

#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <type_traits>

namespace platform {
namespace {

// libpng is loaded when the first picture is encoded, not with the program: a run that writes
// no PNG (most do not) never pays for loading it and the zlib under it. It goes by the name
// the dynamic linker would have given it.
std::string LibpngName() {
    return "libpng" + std::to_string(PNG_LIBPNG_VER_DLLNUM) + ".so." +
           std::to_string(PNG_LIBPNG_VER_SONUM);
}

struct Libpng {
    decltype(&png_create_write_struct) create_write_struct = nullptr;
    decltype(&png_create_info_struct) create_info_struct = nullptr;
    decltype(&png_destroy_write_struct) destroy_write_struct = nullptr;
    decltype(&png_set_longjmp_fn) set_longjmp_fn = nullptr;
    decltype(&png_longjmp) longjmp = nullptr;
    decltype(&png_error) error = nullptr;
    decltype(&png_get_io_ptr) get_io_ptr = nullptr;
    decltype(&png_get_error_ptr) get_error_ptr = nullptr;
    decltype(&png_set_write_fn) set_write_fn = nullptr;
    decltype(&png_set_IHDR) set_IHDR = nullptr;
    decltype(&png_set_PLTE) set_PLTE = nullptr;
    decltype(&png_write_info) write_info = nullptr;
    decltype(&png_write_row) write_row = nullptr;
    decltype(&png_write_end) write_end = nullptr;
};

// Every call found, or none: empty when the library or one of its calls is missing.
const Libpng* LoadLibpng() {
    static const Libpng* const loaded = []() -> const Libpng* {
        void* library = dlopen(LibpngName().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static Libpng calls;
        bool all = true;
        const auto find = [&](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            all = all && call != nullptr;
        };
        find(calls.create_write_struct, "png_create_write_struct");
        find(calls.create_info_struct, "png_create_info_struct");
        find(calls.destroy_write_struct, "png_destroy_write_struct");
        find(calls.set_longjmp_fn, "png_set_longjmp_fn");
        find(calls.longjmp, "png_longjmp");
        find(calls.error, "png_error");
        find(calls.get_io_ptr, "png_get_io_ptr");
        find(calls.get_error_ptr, "png_get_error_ptr");
        find(calls.set_write_fn, "png_set_write_fn");
        find(calls.set_IHDR, "png_set_IHDR");
        find(calls.set_PLTE, "png_set_PLTE");
        find(calls.write_info, "png_write_info");
        find(calls.write_row, "png_write_row");
        find(calls.write_end, "png_write_end");
        return all ? &calls : nullptr;
    }();
    return loaded;
}

// libpng reports its errors by a long jump; no C++ object lives in the frames it leaves.
void ToSink(png_structp png, png_bytep data, png_size_t length) {
    const Libpng& lib = *LoadLibpng();
    if (!static_cast<ByteSink*>(lib.get_io_ptr(png))->Write(data, length))
        lib.error(png, "write failed");
}

void Flush(png_structp) {}

// libpng's words for a failure, kept without allocating (memory may be what ran out).
struct Why {
    char text[96] = {};
};

// Quiet: the failure is reported once, by the caller.
void Warn(png_structp, png_const_charp) {}
void Stop(png_structp png, png_const_charp message) {
    const Libpng& lib = *LoadLibpng();
    auto* why = static_cast<Why*>(lib.get_error_ptr(png));
    if (why != nullptr && message != nullptr) {
        std::strncpy(why->text, message, sizeof why->text - 1);
    }
    lib.longjmp(png, 1);
}

// False when libpng failed (memory, or the sink).
bool Encode(const Libpng& lib, const Screen& screen, Rgb foreground, Rgb background, ByteSink* sink,
            Why* why) {
    png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, why, Stop, Warn);
    if (png == nullptr) return false;
    png_infop info = lib.create_info_struct(png);
    // png_jmpbuf, through the loaded library.
    if (info == nullptr || setjmp(*lib.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
        lib.destroy_write_struct(&png, &info);
        return false;
    }
    lib.set_write_fn(png, sink, ToSink, Flush);
    lib.set_IHDR(png, info, static_cast<png_uint_32>(screen.width),
                 static_cast<png_uint_32>(screen.height), 1, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{background.r, background.g, background.b},
                            {foreground.r, foreground.g, foreground.b}};
    lib.set_PLTE(png, info, palette, 2);
    lib.write_info(png, info);
    // The packed screen rows are already PNG's 1-bit rows: leftmost pixel in the top bit.
    for (int y = 0; y < screen.height; ++y)
        lib.write_row(png, const_cast<png_bytep>(screen.Row(y)));
    lib.write_end(png, nullptr);
    lib.destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const Screen& screen, Rgb foreground, Rgb background, ByteSink& sink,
              std::string& why) {
    if (screen.width <= 0 || screen.height <= 0) return false;
    const Libpng* lib = LoadLibpng();
    if (lib == nullptr) {
        why = "cannot load " + LibpngName();
        return false;
    }
    Why words;
    if (Encode(*lib, screen, foreground, background, &sink, &words)) return true;
    why = words.text;
    return false;
}

std::vector<std::uint8_t> EncodePng(const Screen& screen, Rgb foreground, Rgb background) {
    MemorySink sink;
    std::string why;
    if (!WritePng(screen, foreground, background, sink, why)) return {};
    return sink.Take();
}

}  // namespace platform
