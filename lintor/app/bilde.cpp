// JPEG reading and writing through libjpeg. The reader replaces libjpeg's fatal-error exit
// with a jump back into lesJpeg, so a damaged file costs a message, not the process; the
// writer keeps libjpeg's standard handling, since a failed write leaves nothing to go on with,
// but removes its cut temporary file first.
#include "lintor/app/bilde.h"

#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "lintor/app/input_file.h"
#include "lintor/app/temporary_file.h"

namespace {

struct JumpingErrorManager {
    jpeg_error_mgr standard;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf resume;
    const char* fileName;
};

// libjpeg's messages (a damaged file's "Premature end of JPEG file" among them) name no file;
// the reader's name them.
void printWithFileName(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "%s: %s\n", reinterpret_cast<JumpingErrorManager*>(info->err)->fileName,
                 message);
}

[[noreturn]] void reportAndJump(j_common_ptr info) {
    auto* manager = reinterpret_cast<JumpingErrorManager*>(info->err);
    (*info->err->output_message)(info);
    std::longjmp(manager->resume, 1);
}

// libjpeg's progress monitor with what refusing a file needs: it is called at least once for
// every scan that decompression reads.
struct ScanLimit {
    jpeg_progress_mgr monitor;  // first, as in JumpingErrorManager
    const char* fileName;
};

void limitScans(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans) {
        std::fprintf(stderr, "%s has too many scans: more than %d\n",
                     reinterpret_cast<ScanLimit*>(info->progress)->fileName, kMaxJpegScans);
        std::longjmp(reinterpret_cast<JumpingErrorManager*>(info->err)->resume, 1);
    }
}

}  // namespace

// Everything that must survive the longjmp lives in plain locals set before setjmp or in
// volatile ones, and no object with a destructor is alive between setjmp and longjmp.
Bilde lesJpeg(const char* fileName) {
    OpenFailure failure = OpenFailure::None;
    std::FILE* file = openRegularFile(fileName, failure);
    const int openError = errno;
    if (failure == OpenFailure::NotRegular) {
        std::fprintf(stderr, "can't open %s: not a regular file\n", fileName);
        return Bilde{};
    }
    if (file == nullptr) {
        std::fprintf(stderr, "can't open %s\n", fileName);
        reportOpenFailure(fileName, failure, openError);
        return Bilde{};
    }

    jpeg_decompress_struct info;
    JumpingErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = reportAndJump;
    errors.standard.output_message = printWithFileName;
    errors.fileName = fileName;
    ScanLimit scans{};
    scans.monitor.progress_monitor = limitScans;
    scans.fileName = fileName;
    unsigned char* volatile pixels = nullptr;
    if (setjmp(errors.resume)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        std::free(pixels);
        return Bilde{};
    }
    jpeg_create_decompress(&info);
    info.progress = &scans.monitor;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_calc_output_dimensions(&info);
    const size_t rowLength = size_t(info.output_width) * size_t(info.output_components);
    // A header may claim 65535 x 65535 pixels in a file of a few bytes; the whole block would
    // be allocated and then decoded from nothing.
    if (!imageSizeAllowed(long(info.output_width), long(info.output_height))) {
        std::fprintf(stderr, "%s is too large: %u x %u pixels\n", fileName, info.output_width,
                     info.output_height);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return Bilde{};
    }
    jpeg_start_decompress(&info);

    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               JDIMENSION(rowLength), 1);
    // The stdio source never suspends, so each call below delivers a row: where the data ends
    // early, libjpeg warns and decodes the rest as mid-grey. The block is zeroed all the same,
    // so no row can ever hold what the allocator left there.
    pixels = static_cast<unsigned char*>(std::calloc(info.output_height, rowLength));
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return Bilde{};
    }
    while (info.output_scanline < info.output_height) {
        unsigned char* target = pixels + size_t(info.output_scanline) * rowLength;
        jpeg_read_scanlines(&info, row, 1);
        for (size_t i = 0; i < rowLength; ++i) {
            target[i] = row[0][i];
        }
    }

    Bilde image;
    image.data = pixels;
    image.width = int(info.output_width);
    image.height = int(info.output_height);
    image.components = info.output_components;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return image;
}

namespace {

// libjpeg's standard error manager with the temporary file to remove before it ends the process.
struct RemovingErrorManager {
    jpeg_error_mgr standard;  // first, as in JumpingErrorManager
    const char* temporaryName;
};

// libjpeg's standard fatal-error exit (message, destroy, exit), with the cut temporary removed.
[[noreturn]] void reportRemoveAndExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<RemovingErrorManager*>(info->err);
    (*info->err->output_message)(info);
    jpeg_destroy(info);
    std::remove(manager->temporaryName);
    std::exit(EXIT_FAILURE);
}

std::FILE* openTemporary(const char* fileName, std::string& name) {
    const int fd = createTemporary(fileName, name);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

// libjpeg's fixed message, and the system's reason beside it.
void reportUnwritable(const char* fileName, int error) {
    std::fprintf(stderr, "can't open %s\n%s: %s\n", fileName, fileName, std::strerror(error));
}

}  // namespace

// The image goes to this process's own temporary in the same folder (temporary_file.h) and is
// renamed to its name only once it is complete and closed, so a full disk, a killed process, a
// failed write or another process writing the same name never leaves a cut or mixed file under
// the name; at worst the temporary stays behind after a kill.
void skrivJpeg(const char* fileName, int quality, const Bilde& image) {
    std::string temporaryName;
    jpeg_compress_struct info;
    RemovingErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = reportRemoveAndExit;
    jpeg_create_compress(&info);

    std::FILE* file = openTemporary(fileName, temporaryName);
    errors.temporaryName = temporaryName.c_str();
    if (file == nullptr) {
        reportUnwritable(fileName, errno);
        jpeg_destroy_compress(&info);
        return;
    }
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);

    const size_t rowLength = size_t(image.width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = image.data + size_t(info.next_scanline) * rowLength;
        jpeg_write_scanlines(&info, &row, 1);
    }

    // Finishing flushes the stdio buffer and reports a failed write through the exit above.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "can't write %s: %s\n", fileName, std::strerror(errno));
        std::remove(temporaryName.c_str());
        return;
    }
    if (std::rename(temporaryName.c_str(), fileName) != 0) {
        reportUnwritable(fileName, errno);
        std::remove(temporaryName.c_str());
    }
}
