/* The operator session's eyes: the screen's pixels in one short process, where an image
 * tool would take a good part of a second each time to start, grab and encode.
 *
 *   screen-grab [-g WxH+X+Y] FILE...   the screen (or that part of it) into each FILE: a PNG
 *                                      picture when its name ends in .png, else binary PPM
 *   screen-grab -t WxH+X+Y             "x y #RRGGBB" for each pixel of that part of the
 *                                      screen, in the screen's places
 *   -f PPM-FILE before either          the picture in that file (as this tool writes it)
 *                                      in place of the screen
 *
 * The display is $DISPLAY's. A part that does not lie whole on the picture is an error. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <zlib.h>

typedef struct {
    int width, height;
    unsigned char* rgb; /* width * height * 3 bytes, row by row */
} Picture;

typedef struct {
    int x, y, width, height;
} Part;

static int fail(const char* what)
{
    fprintf(stderr, "screen-grab: %s\n", what);
    return 1;
}

/* The part GEOMETRY names (the whole when it is NULL) of a picture of that size, or false
 * when it does not lie whole on it. */
static int part_of(const char* geometry, int width, int height, Part* part)
{
    *part = (Part){0, 0, width, height};
    if (!geometry) return 1;
    unsigned w = 0, h = 0;
    int flags = XParseGeometry(geometry, &part->x, &part->y, &w, &h);
    part->width = (int)w;
    part->height = (int)h;
    return (flags & WidthValue) && (flags & HeightValue) && !(flags & (XNegative | YNegative)) && part->x >= 0 &&
           part->y >= 0 && w > 0 && h > 0 && part->x + part->width <= width && part->y + part->height <= height;
}

static int x_failed;
static int note_failure(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    x_failed = 1;
    return 0;
}

/* The image of the part, through shared memory where the server offers it and can reach it
 * (the pixels then need not pass through the connection). */
static XImage* read_image(Display* display, Window root, const Part* part, XShmSegmentInfo* shared)
{
    shared->shmaddr = NULL;
    if (XShmQueryExtension(display)) {
        int screen = DefaultScreen(display);
        XImage* image =
            XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen), ZPixmap,
                            NULL, shared, (unsigned)part->width, (unsigned)part->height);
        if (image) {
            shared->shmid =
                shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)image->height, IPC_CREAT | 0600);
            if (shared->shmid >= 0) {
                shared->shmaddr = image->data = shmat(shared->shmid, NULL, 0);
                /* Marked for removal at once: it goes with the last process attached. */
                shmctl(shared->shmid, IPC_RMID, NULL);
                shared->readOnly = False;
                if (shared->shmaddr != (char*)-1) {
                    XErrorHandler before = XSetErrorHandler(note_failure);
                    x_failed = 0;
                    int attached = XShmAttach(display, shared);
                    XSync(display, False);
                    int read = attached && !x_failed && XShmGetImage(display, root, image, part->x, part->y, AllPlanes);
                    XSync(display, False);
                    XSetErrorHandler(before);
                    if (read && !x_failed) return image;
                    if (attached) XShmDetach(display, shared);
                    shmdt(shared->shmaddr);
                }
            }
            shared->shmaddr = NULL;
            image->data = NULL;
            XDestroyImage(image);
        }
    }
    return XGetImage(display, root, part->x, part->y, (unsigned)part->width, (unsigned)part->height, AllPlanes,
                     ZPixmap);
}

static int grab(const char* geometry, Picture* picture, Part* part_read)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) return fail("cannot open the display");
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    Part part;
    if (!part_of(geometry, attributes.width, attributes.height, &part)) {
        XCloseDisplay(display);
        return fail("the part asked for does not lie on the screen");
    }
    XShmSegmentInfo shared;
    XImage* image = read_image(display, root, &part, &shared);
    if (!image) {
        XCloseDisplay(display);
        return fail("the screen could not be read");
    }
    *part_read = part;
    picture->width = part.width;
    picture->height = part.height;
    picture->rgb = malloc((size_t)part.width * (size_t)part.height * 3);
    if (picture->rgb) {
        /* Each colour channel scaled from its mask to 8 bits, whatever the visual's layout;
           words of 32 bits in this machine's order with 8 bits a channel are read as they
           lie, any other layout through Xlib, which is many times slower. */
        unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
        int shifts[3], bits[3];
        for (int c = 0; c < 3; c++) {
            unsigned long mask = masks[c];
            for (shifts[c] = 0; mask && !(mask & 1); shifts[c]++) mask >>= 1;
            for (bits[c] = 0; mask & 1; bits[c]++) mask >>= 1;
        }
        const uint32_t probe = 1;
        const int host_lsb = *(const unsigned char*)&probe == 1;
        const int direct = image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == host_lsb && bits[0] == 8 &&
                           bits[1] == 8 && bits[2] == 8;
        unsigned char* out = picture->rgb;
        for (int row = 0; row < part.height; row++) {
            const char* line = image->data + (size_t)row * (size_t)image->bytes_per_line;
            for (int column = 0; column < part.width; column++) {
                if (direct) {
                    uint32_t word;
                    memcpy(&word, line + (size_t)column * 4, 4);
                    for (int c = 0; c < 3; c++) *out++ = (unsigned char)(word >> shifts[c]);
                    continue;
                }
                unsigned long pixel = XGetPixel(image, column, row);
                for (int c = 0; c < 3; c++) {
                    unsigned long value = (pixel & masks[c]) >> shifts[c];
                    unsigned long top = bits[c] ? (1ul << bits[c]) - 1 : 1;
                    *out++ = (unsigned char)(value * 255 / top);
                }
            }
        }
    }
    if (shared.shmaddr) {
        XShmDetach(display, &shared);
        shmdt(shared.shmaddr);
        image->data = NULL;
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return picture->rgb ? 0 : fail("out of memory");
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

/* Each pixel of the picture as "x y #RRGGBB", its place shifted by the picture's own. */
static int print_pixels(const Picture* picture, int x0, int y0)
{
    for (int row = 0; row < picture->height; row++)
        for (int column = 0; column < picture->width; column++) {
            const unsigned char* p = picture->rgb + ((size_t)row * (size_t)picture->width + (size_t)column) * 3;
            printf("%d %d #%02X%02X%02X\n", column + x0, row + y0, p[0], p[1], p[2]);
        }
    return fflush(stdout) == 0 ? 0 : 1;
}

/* The part of a picture read from a file, in place of the whole. */
static int crop(Picture* picture, const char* geometry, Part* part)
{
    if (!part_of(geometry, picture->width, picture->height, part))
        return fail("the part asked for does not lie on the picture");
    unsigned char* cut = malloc((size_t)part->width * (size_t)part->height * 3);
    if (!cut) return fail("out of memory");
    for (int row = 0; row < part->height; row++)
        memcpy(cut + (size_t)row * (size_t)part->width * 3,
               picture->rgb + ((size_t)(part->y + row) * (size_t)picture->width + (size_t)part->x) * 3,
               (size_t)part->width * 3);
    free(picture->rgb);
    picture->rgb = cut;
    picture->width = part->width;
    picture->height = part->height;
    return 0;
}

int main(int argc, char** argv)
{
    const char *from = NULL, *text = NULL, *geometry = NULL;
    int next = 1;
    for (; next + 1 < argc && argv[next][0] == '-' && argv[next][1] && !argv[next][2]; next += 2) {
        if (argv[next][1] == 'f')
            from = argv[next + 1];
        else if (argv[next][1] == 't')
            text = argv[next + 1];
        else if (argv[next][1] == 'g')
            geometry = argv[next + 1];
        else
            break;
    }
    if ((text && (geometry || next != argc)) || (!text && (next == argc || argv[next][0] == '-'))) {
        fprintf(stderr,
                "usage: screen-grab [-f PPM-FILE] [-g WxH+X+Y] FILE... | "
                "screen-grab [-f PPM-FILE] -t WxH+X+Y\n");
        return 2;
    }
    if (text) geometry = text;
    Picture picture = {0, 0, NULL};
    Part part = {0, 0, 0, 0};
    int status;
    if (from)
        status = read_ppm(from, &picture) || (geometry && crop(&picture, geometry, &part));
    else
        status = grab(geometry, &picture, &part);
    if (!status && text) status = print_pixels(&picture, part.x, part.y);
    for (; !status && next < argc; next++) status = write_picture(argv[next], &picture);
    free(picture.rgb);
    return status;
}
