/* The operator session's eyes: the screen's pixels in one short process, where an image
 * tool would take a good part of a second each time to start, grab and encode.
 *
 *   screen-grab FILE [GEOMETRY]   the screen (or its part WxH+X+Y) into FILE: a PNG
 *                                 picture when FILE ends in .png, else binary PPM
 *   screen-grab -t GEOMETRY       "x y #RRGGBB" for each pixel of that part of the screen
 *   -f PPM-FILE before either     the picture in that file (as this tool writes it) in
 *                                 place of the screen: a PPM kept as PNG, or its pixels
 *
 * The display is $DISPLAY's. A part that does not lie whole on the screen is an error. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

typedef struct {
    int width, height;
    unsigned char* rgb; /* width * height * 3 bytes, row by row */
} Picture;

static int fail(const char* what)
{
    fprintf(stderr, "screen-grab: %s\n", what);
    return 1;
}

static int grab(const char* geometry, Picture* picture)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) return fail("cannot open the display");
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    int x = 0, y = 0;
    unsigned width = (unsigned)attributes.width, height = (unsigned)attributes.height;
    if (geometry) {
        int flags = XParseGeometry(geometry, &x, &y, &width, &height);
        if (!(flags & WidthValue) || !(flags & HeightValue) || x < 0 || y < 0 || width == 0 || height == 0 ||
            x + (int)width > attributes.width || y + (int)height > attributes.height) {
            XCloseDisplay(display);
            return fail("the part asked for does not lie on the screen");
        }
    }
    XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(display);
        return fail("the screen could not be read");
    }
    picture->width = (int)width;
    picture->height = (int)height;
    picture->rgb = malloc((size_t)width * height * 3);
    if (!picture->rgb) {
        XDestroyImage(image);
        XCloseDisplay(display);
        return fail("out of memory");
    }
    /* Each colour channel scaled from its mask to 8 bits, whatever the visual's layout. */
    unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    int shifts[3], bits[3];
    for (int c = 0; c < 3; c++) {
        unsigned long mask = masks[c];
        shifts[c] = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            shifts[c]++;
        }
        bits[c] = 0;
        while (mask & 1) {
            mask >>= 1;
            bits[c]++;
        }
    }
    /* Words of 32 bits in this machine's order are read as they lie; any other layout
       through Xlib, which is many times slower. */
    const uint32_t probe = 1;
    const int host_lsb = *(const unsigned char*)&probe == 1;
    const int direct = image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == host_lsb;
    unsigned char* out = picture->rgb;
    for (int row = 0; row < (int)height; row++)
        for (int column = 0; column < (int)width; column++) {
            unsigned long pixel;
            if (direct) {
                uint32_t word;
                memcpy(&word, image->data + (size_t)row * (size_t)image->bytes_per_line + (size_t)column * 4, 4);
                pixel = word;
            } else {
                pixel = XGetPixel(image, column, row);
            }
            for (int c = 0; c < 3; c++) {
                unsigned long value = (pixel & masks[c]) >> shifts[c];
                unsigned long top = bits[c] ? (1ul << bits[c]) - 1 : 1;
                *out++ = (unsigned char)(value * 255 / top);
            }
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

static int read_ppm(const char* file, Picture* picture)
{
    FILE* in = fopen(file, "rb");
    if (!in) return fail("cannot read the picture");
    int maximum = 0;
    if (fscanf(in, "P6 %d %d %d", &picture->width, &picture->height, &maximum) != 3 || maximum != 255 ||
        fgetc(in) == EOF || picture->width <= 0 || picture->height <= 0) {
        fclose(in);
        return fail("the picture is not an 8-bit PPM");
    }
    size_t size = (size_t)picture->width * (size_t)picture->height * 3;
    picture->rgb = malloc(size);
    int whole = picture->rgb && fread(picture->rgb, 1, size, in) == size;
    fclose(in);
    return whole ? 0 : fail("the picture is cut short");
}

static void put_be32(unsigned char* to, uint32_t value)
{
    to[0] = (unsigned char)(value >> 24);
    to[1] = (unsigned char)(value >> 16);
    to[2] = (unsigned char)(value >> 8);
    to[3] = (unsigned char)value;
}

static int write_chunk(FILE* out, const char* type, const unsigned char* data, uint32_t size)
{
    unsigned char head[8];
    put_be32(head, size);
    memcpy(head + 4, type, 4);
    uLong crc = crc32(crc32(0, NULL, 0), head + 4, 4);
    if (size) crc = crc32(crc, data, size);
    unsigned char tail[4];
    put_be32(tail, (uint32_t)crc);
    return fwrite(head, 1, 8, out) == 8 && (!size || fwrite(data, 1, size, out) == size) &&
           fwrite(tail, 1, 4, out) == 4;
}

/* A plain RGB PNG, quickly compressed: the screenshots are for people to look at. */
static int write_png(FILE* out, const Picture* picture)
{
    size_t row = (size_t)picture->width * 3, raw_size = (row + 1) * (size_t)picture->height;
    unsigned char* raw = malloc(raw_size);
    uLongf packed_size = compressBound(raw_size);
    unsigned char* packed = malloc(packed_size);
    int written = 0;
    if (raw && packed) {
        for (int y = 0; y < picture->height; y++) {
            raw[y * (row + 1)] = 0; /* no filter */
            memcpy(raw + y * (row + 1) + 1, picture->rgb + y * row, row);
        }
        unsigned char header[13];
        put_be32(header, (uint32_t)picture->width);
        put_be32(header + 4, (uint32_t)picture->height);
        header[8] = 8; /* bits per channel */
        header[9] = 2; /* RGB */
        header[10] = header[11] = header[12] = 0;
        static const unsigned char signature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
        written = compress2(packed, &packed_size, raw, raw_size, Z_BEST_SPEED) == Z_OK &&
                  fwrite(signature, 1, 8, out) == 8 && write_chunk(out, "IHDR", header, 13) &&
                  write_chunk(out, "IDAT", packed, (uint32_t)packed_size) && write_chunk(out, "IEND", NULL, 0);
    }
    free(raw);
    free(packed);
    return written;
}

static int write_picture(const char* file, const Picture* picture)
{
    /* Written beside and renamed into place: a reader never sees half a picture. */
    size_t length = strlen(file);
    char* partial = malloc(length + 9);
    if (!partial) return fail("out of memory");
    snprintf(partial, length + 9, "%s.partial", file);
    FILE* out = fopen(partial, "wb");
    if (!out) {
        free(partial);
        return fail("cannot write the picture");
    }
    int written;
    if (length > 4 && strcmp(file + length - 4, ".png") == 0) {
        written = write_png(out, picture);
    } else {
        size_t size = (size_t)picture->width * (size_t)picture->height * 3;
        written = fprintf(out, "P6\n%d %d\n255\n", picture->width, picture->height) > 0 &&
                  fwrite(picture->rgb, 1, size, out) == size;
    }
    written = fclose(out) == 0 && written && rename(partial, file) == 0;
    if (!written) remove(partial);
    free(partial);
    return written ? 0 : fail("cannot write the picture");
}

static int print_pixels(const char* geometry, const Picture* picture, int x0, int y0)
{
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
    int flags = XParseGeometry(geometry, &x, &y, &width, &height);
    if (!(flags & WidthValue) || !(flags & HeightValue) || x < 0 || y < 0 || x + (int)width > picture->width ||
        y + (int)height > picture->height)
        return fail("the part asked for does not lie on the picture");
    for (int row = y; row < y + (int)height; row++)
        for (int column = x; column < x + (int)width; column++) {
            const unsigned char* p = picture->rgb + ((size_t)row * (size_t)picture->width + (size_t)column) * 3;
            printf("%d %d #%02X%02X%02X\n", column + x0, row + y0, p[0], p[1], p[2]);
        }
    return fflush(stdout) == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    Picture picture = {0, 0, NULL};
    const char *from = NULL, *text = NULL;
    int next = 1;
    for (; next + 1 < argc && argv[next][0] == '-'; next += 2) {
        if (strcmp(argv[next], "-f") == 0)
            from = argv[next + 1];
        else if (strcmp(argv[next], "-t") == 0)
            text = argv[next + 1];
        else
            break;
    }
    const char *file = NULL, *geometry = NULL;
    if (!text && next < argc && argv[next][0] != '-') {
        file = argv[next++];
        if (next < argc) geometry = argv[next++];
    }
    if (next != argc || (!text && !file)) {
        fprintf(stderr, "usage: screen-grab [-f PPM-FILE] FILE [WxH+X+Y] | screen-grab [-f PPM-FILE] -t WxH+X+Y\n");
        return 2;
    }
    int status;
    if (text && !from) {
        /* Only the part is read from the screen; its places are the screen's. */
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
        XParseGeometry(text, &x, &y, &width, &height);
        char whole[64];
        snprintf(whole, sizeof whole, "%ux%u+0+0", width, height);
        status = grab(text, &picture) || print_pixels(whole, &picture, x, y);
    } else if (text) {
        status = read_ppm(from, &picture) || print_pixels(text, &picture, 0, 0);
    } else if (from) {
        status = read_ppm(from, &picture);
        if (!status && geometry) status = fail("a part of a picture file is not offered");
        status = status || write_picture(file, &picture);
    } else {
        status = grab(geometry, &picture) || write_picture(file, &picture);
    }
    free(picture.rgb);
    return status;
}
