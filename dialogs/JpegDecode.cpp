#include "dialogs/JpegDecode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {
// Pictures larger than this are not ours; refusing them keeps a garbage header from asking
// for gigabytes.
constexpr JDIMENSION kMaxSide = 8192;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf escape;
};

[[noreturn]] void FailDecode(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->escape, 1);
}

// libjpeg reports a truncated or corrupt stream as a warning and fills the rest with grey;
// a half-grey picture is still a damaged one, so warnings fail the decode as well.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0)
        FailDecode(cinfo);
}

void Silent(j_common_ptr) {}
} // namespace

bool DecodeJpeg(const unsigned char* data, std::size_t size, QImage& out) {
    out = QImage();
    if (!data || size == 0)
        return false;

    // Everything that lives across the setjmp is plain data or was made before it, so the
    // jump back from libjpeg skips no destructor.
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = FailDecode;
    err.pub.emit_message = OnMessage;
    err.pub.output_message = Silent;
    if (setjmp(err.escape)) {
        jpeg_destroy_decompress(&cinfo);
        out = QImage();
        return false;
    }

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width == 0 || cinfo.output_height == 0 || cinfo.output_width > kMaxSide ||
        cinfo.output_height > kMaxSide || cinfo.output_components != 3)
        FailDecode(reinterpret_cast<j_common_ptr>(&cinfo));

    out = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                 QImage::Format_RGB888);
    if (out.isNull())
        FailDecode(reinterpret_cast<j_common_ptr>(&cinfo));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.scanLine(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
