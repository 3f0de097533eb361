// The off-screen OpenGL component: a picture rendered into its bitmap with exact pixels,
// copied to bitmaps, canvases and other device contexts, fonts built at initialisation,
// bitmap textures read from .bmp files, extension queries and the failures it reports.
#include <gtest/gtest.h>

#include <memory>
#include "TestSupport.h"
#include "kvc/KvOpenGL.h"

namespace KvcTest {
using namespace KVC;

namespace {

// One unit per pixel, origin at the bottom-left corner.
void PixelProjection(int W, int H)
{
    // The viewport covers the whole W x H target and the orthographic projection maps x 0..W and y
    // 0..H onto it, so one unit is one pixel and a vertex at (4, 0) lands on the left corner of
    // pixel column 4; the depth range -1..1 keeps z = 0 visible.
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    // The modelview is reset so nothing from an earlier paint shifts the scene; the outline-text
    // test adds its own translation and scale after this call.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Red background, a blue triangle over the lower-left half of the 4 x 4 square at the
// bottom-left corner.
void PaintScene(int W, int H)
{
    // The projection comes first so the triangle's vertices below are in pixel units.
    PixelProjection(W, H);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0, 0, 1);
    // The triangle (0,0), (4,0), (0,4) covers the pixels whose centres satisfy x + y < 4 in
    // bottom-up coordinates, which is the rule SceneColor checks.
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0);
    glVertex2f(4, 0);
    glVertex2f(0, 4);
    glEnd();
}

// The colour the scene has at (X, Y), counted from the top-left corner of a W x H picture.
TColor SceneColor(int X, int Y, int H)
{
    // Picture rows count down from the top while GL rows count up: with H = 5, Y = 0 is GL row 4
    // and Y = 4 is GL row 0.
    const int yUp = H - 1 - Y;
    // The pixel centre is tested against the hypotenuse, and a centre exactly on it counts as red.
    // Example: X = 1, Y = 4, H = 5 gives yUp = 0 and 1.5 + 0.5 = 2 < 4, so blue. X = 3, Y = 4
    // gives 3.5 + 0.5 = 4, so red.
    return X + 0.5 + yUp + 0.5 < 4.0 ? clBlue : clRed;
}

// Each test gets an ownerless 6 x 5 component. Its OnPaint reads the fixture's W and H when it
// runs, so a test that changes them before Repaint paints at the new size.
struct TOffscreenFixture : ::testing::Test {
    void SetUp() override
    {
        GL = std::make_unique<TKvOpenGL>(nullptr);
        // The handler captures this, so it sees the current W, H and Paints rather than copies of
        // them.
        GL->OnPaint = [this](TObject* Sender) {
            EXPECT_EQ(Sender, GL.get());
            ++Paints;
            PaintScene(W, H);
        };
        // Resize does not call OnPaint: the first test counts exactly one paint after a single
        // Repaint.
        GL->Resize(W, H);
    }
    std::unique_ptr<TKvOpenGL> GL;
    int W = 6;
    int H = 5;
    int Paints = 0;
};

}  // namespace

TEST_F(TOffscreenFixture, RepaintRendersTheSceneAndCopyToSizesTheBitmap)
{
    // The bitmap starts empty, so any size it has after CopyTo was set by CopyTo.
    TBitmap bitmap;
    ASSERT_TRUE(bitmap.Empty());
    GL->Repaint();
    EXPECT_EQ(Paints, 1);
    // Repaint releases its context, so no GL context is current on this thread afterwards.
    EXPECT_EQ(wglGetCurrentContext(), nullptr);  // nothing is left current
    GL->CopyTo(&bitmap);
    ASSERT_EQ(bitmap.GetWidth(), W);
    ASSERT_EQ(bitmap.GetHeight(), H);
    // Both the bitmap and SceneColor count from the top-left, so every pixel must match one to
    // one.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) EXPECT_EQ(bitmap.Canvas()->GetPixel(x, y), SceneColor(x, y, H)) << x << "," << y;
}

TEST_F(TOffscreenFixture, RepaintWithoutOnPaintLeavesThePicture)
{
    // The first Repaint paints the scene. With OnPaint cleared, the second Repaint must leave that
    // content in the bitmap.
    GL->Repaint();
    GL->OnPaint = nullptr;
    GL->Repaint();
    TBitmap bitmap;
    GL->CopyTo(&bitmap);
    // (0, H - 1) is the bottom-left pixel, which is blue. (W - 1, 0) is the top-right pixel, which
    // is red.
    EXPECT_EQ(bitmap.Canvas()->GetPixel(0, H - 1), clBlue);
    EXPECT_EQ(bitmap.Canvas()->GetPixel(W - 1, 0), clRed);
}

TEST_F(TOffscreenFixture, DrawCopiesTheTopLeftBlockWithoutStretching)
{
    GL->Repaint();
    // Each case holds the destination rectangle and the size of the block expected to be copied
    // from the picture's top-left corner.
    struct Case {
        TRect Rect;
        int CopiedW, CopiedH;
    };
    // Rect(10,20,10,20) has zero width and height, so the whole 6 x 5 picture is copied.
    // Rect(3,4,5,4) is 2 wide with zero height, so 2 x 5 is copied. Rect(1,1,3,3) copies a 2 x 2
    // block unscaled.
    const Case cases[] = {
        {Rect(10, 20, 10, 20), 6, 5},  // empty: the whole picture
        {Rect(3, 4, 5, 4), 2, 5},      // zero height takes the picture's
        {Rect(1, 1, 3, 3), 2, 2},      // a block, not the picture squeezed
    };
    for (const Case& c : cases) {
        TBitmap target;
        // The target is filled white, so every pixel outside the copied block can be checked as
        // untouched.
        target.SetSize(30, 30);
        target.Canvas()->Brush()->SetColor(clWhite);
        target.Canvas()->FillRect(Rect(0, 0, 30, 30));
        GL->Draw(target.Canvas(), c.Rect);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                // px and py give the target pixel's position relative to the rectangle's top-left,
                // which is also its position in the picture.
                const int px = x - c.Rect.Left, py = y - c.Rect.Top;
                const bool copied = px >= 0 && py >= 0 && px < c.CopiedW && py < c.CopiedH;
                // ASSERT stops the test at the first wrong pixel instead of reporting up to 900
                // failures per case.
                ASSERT_EQ(target.Canvas()->GetPixel(x, y), copied ? SceneColor(px, py, H) : clWhite)
                    << c.Rect.Left << "," << c.Rect.Top << ": " << x << "," << y;
            }
    }

    // Onto another component's device context.
    TKvOpenGL other(nullptr);
    // The second component fills its whole bitmap with full green, which is clLime.
    other.OnPaint = [](TObject*) {
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    other.Resize(8, 8);
    other.Repaint();
    // Rect(2,1,2,1) is empty, so the whole 6 x 5 picture lands with its top-left at (2,1),
    // covering x 2..7 and y 1..5 of the other component's bitmap.
    GL->Draw(other.DeviceContext(), Rect(2, 1, 2, 1));
    TBitmap copy;
    other.CopyTo(&copy);
    // (1,1) lies just left of the copied block, so it keeps the green fill.
    EXPECT_EQ(copy.Canvas()->GetPixel(1, 1), clLime);
    // (2,1) shows the picture's top-left pixel, which is red. (2,5) shows its bottom-left pixel,
    // which is blue.
    EXPECT_EQ(copy.Canvas()->GetPixel(2, 1), SceneColor(0, 0, H));
    EXPECT_EQ(copy.Canvas()->GetPixel(2, 5), SceneColor(0, 4, H));
    // (7,5) shows the picture's bottom-right pixel, which is red. (7,6) lies one row below the
    // block, so it is green.
    EXPECT_EQ(copy.Canvas()->GetPixel(7, 5), SceneColor(5, 4, H));
    EXPECT_EQ(copy.Canvas()->GetPixel(7, 6), clLime);
}

TEST_F(TOffscreenFixture, EachResizeLeavesOneNewBitmapSelected)
{
    // The fixture's Resize in SetUp has already created a bitmap.
    const HBITMAP first = GL->Bitmap();
    ASSERT_NE(first, nullptr);
    // Two resizes in a row: the second must replace the bitmap made by the first.
    GL->Resize(9, 7);
    GL->Resize(3, 2);
    // The header follows the last size and keeps 32 bits per pixel.
    EXPECT_EQ(GL->BitmapHeader().biWidth, 3);
    EXPECT_EQ(GL->BitmapHeader().biHeight, 2);
    EXPECT_EQ(GL->BitmapHeader().biBitCount, 32);
    TGLPicture picture;
    // GetDCPicture reads the bitmap selected in the device context, so its 3 x 2 size shows that
    // the newest bitmap is the selected one.
    ASSERT_TRUE(GetDCPicture(GL->DeviceContext(), picture));
    EXPECT_EQ(picture.Width, 3);
    EXPECT_EQ(picture.Height, 2);
    // The bitmap in the device context is the component's own: a second one cannot be
    // selected while it is held, and the component's cannot be deleted.
    EXPECT_FALSE(DeleteObject(GL->Bitmap()));
    // OnPaint reads these fields, so the scene is painted at 3 x 2.
    W = 3;
    H = 2;
    GL->Repaint();
    TBitmap bitmap;
    GL->CopyTo(&bitmap);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    // (0, 1) is the bottom-left pixel of the 2-row picture, and its centre sum 0.5 + 0.5 < 4 makes
    // it blue.
    EXPECT_EQ(bitmap.Canvas()->GetPixel(0, 1), clBlue);
}

TEST(KvOpenGL, InitBuildsTheFontsAndTextIsDrawnOnlyWhenEveryCharacterHasAGlyph)
{
    TKvOpenGL gl(nullptr);
    // Both fonts are built. The outline font is limited to the 26 codes starting at 65.
    gl.Font2D_Enabled = true;
    gl.Font3D_Enabled = true;
    gl.Font3D_FirstGylph = 65;
    gl.Font3D_NumGylph = 26;
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetHeight(-12);
    // The same TFont serves the bitmap font through SetFont and the outline font through
    // SetFont3DType.
    gl.SetFont(&font);
    gl.SetFont3DType(&font);
    bool current = false;
    // OnInit records whether the component's own rendering context was current while it ran.
    gl.OnInit = [&](TObject*) { current = wglGetCurrentContext() == gl.RenderingContext(); };
    std::string text = "Hi";
    // text is captured by reference, so each call to lit draws whatever text holds at that moment.
    gl.OnPaint = [&](TObject*) {
        PixelProjection(40, 20);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        // The raster position (2,5) is in pixel units, so the text starts inside the 40 x 20
        // picture.
        glRasterPos2i(2, 5);
        gl.Draw2DText(text);
    };
    // Resize creates the context, builds both fonts and runs OnInit.
    gl.Resize(40, 20);
    EXPECT_TRUE(current);
    ASSERT_NE(gl.Font2D(), nullptr);
    // The bitmap font covers codes 32 through 127.
    EXPECT_EQ(gl.Font2D()->FirstGlyph, 32);
    EXPECT_EQ(gl.Font2D()->NumGlyph, 96);
    ASSERT_NE(gl.Font3D(), nullptr);
    EXPECT_FLOAT_EQ(gl.Font3D()->Extrusion, 0.1f);

    // lit repaints, copies the picture and counts its pure white pixels, which is the amount of
    // drawn text.
    auto lit = [&] {
        gl.Repaint();
        TBitmap bitmap;
        gl.CopyTo(&bitmap);
        int count = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) count += bitmap.Canvas()->GetPixel(x, y) == clWhite;
        return count;
    };
    // "Hi" lights more than 15 pixels. "H" alone lights fewer pixels, but still some.
    const int hi = lit();
    EXPECT_GT(hi, 15);
    text = "H";
    EXPECT_LT(lit(), hi);
    EXPECT_GT(lit(), 0);
    // One character below the first glyph (or past the last) and nothing is drawn.
    for (const char* bad : {"H\x1Fi", "Hi\x80", ""}) {
        // 0x1F is below 32 and 0x80 is one past 127, so either one blanks the whole string. The
        // empty string draws nothing.
        text = bad;
        EXPECT_EQ(lit(), 0) << bad;
    }

    // The size of "A": its black box and the extrusion; with more letters the cells of all
    // but the last add up.
    double size[3] = {-1, -1, -1};
    // Metrics[0] belongs to code 65, the first outline glyph, which is "A".
    gl.Get3DTextSize("A", size);
    const GLYPHMETRICSFLOAT& a = gl.Font3D()->Metrics[0];
    EXPECT_DOUBLE_EQ(size[0], a.gmfBlackBoxX);
    EXPECT_DOUBLE_EQ(size[1], a.gmfBlackBoxY);
    EXPECT_DOUBLE_EQ(size[2], double(0.1f));
    gl.Get3DTextSize("AB", size);
    // For "AB", the width is A's cell advance plus B's black box, where Metrics[1] is code 66.
    EXPECT_DOUBLE_EQ(size[0], double(a.gmfCellIncX) + gl.Font3D()->Metrics[1].gmfBlackBoxX);
    // One character outside the font zeroes both the width and the depth.
    gl.Get3DTextSize("A b", size);  // blank and lower case are outside 65..90
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(size[2], 0);
    // The empty string leaves size untouched, and the 7 proves that.
    size[0] = 7;
    gl.Get3DTextSize("", size);
    EXPECT_EQ(size[0], 7);
}

TEST(KvOpenGL, ExtensionsAreMatchedAsWholeWords)
{
    TKvOpenGL gl(nullptr);
    // With no context current, every query fails.
    EXPECT_FALSE(TOpenGLServices::QueryOpenGLExtention("GL_ARB_multitexture"));  // no context
    gl.Resize(2, 2);
    // A current context is needed for glGetString to return the extension list.
    ASSERT_TRUE(gl.MakeOpenGLCurrent());
    const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The first name runs up to the first blank.
    const std::string first = all.substr(0, all.find(' '));
    const std::string last = all.substr(all.rfind(' ', all.size() - 2) + 1);
    EXPECT_TRUE(TOpenGLServices::QueryOpenGLExtention(first));
    EXPECT_TRUE(TOpenGLServices::QueryOpenGLExtention(last.back() == ' ' ? last.substr(0, last.size() - 1) : last));
    // A name's prefix and a name with an extra letter both fail, so matching is by whole names,
    // not substrings.
    EXPECT_FALSE(TOpenGLServices::QueryOpenGLExtention(first.substr(0, first.size() - 1)));
    EXPECT_FALSE(TOpenGLServices::QueryOpenGLExtention(first + "X"));
    EXPECT_FALSE(TOpenGLServices::QueryOpenGLExtention(""));
    // The static MakeOpenGLNotCurrent releases whatever context is current.
    TKvOpenGL::MakeOpenGLNotCurrent();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST(KvOpenGL, BitmapTexturesStartWithTheBottomRow)
{
    TTempDir dir;
    TBitmap picture;
    // Each pixel of the 3 x 2 24-bit picture has its own channel values, so both channel order and
    // row order show in the texture.
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(3, 2);
    const TColor top[] = {RGB(1, 2, 3), RGB(10, 20, 30), RGB(100, 110, 120)};
    const TColor bottom[] = {RGB(4, 5, 6), RGB(40, 50, 60), RGB(200, 210, 220)};
    for (int x = 0; x < 3; ++x) {
        picture.Canvas()->SetPixel(x, 0, top[x]);
        picture.Canvas()->SetPixel(x, 1, bottom[x]);
    }
    picture.SaveToFile(dir.File("t.bmp"));

    for (const bool alpha : {false, true}) {
        // The caller owns the returned texture, and the unique_ptr frees it.
        std::unique_ptr<BMPTexture> texture(TOpenGLServices::LoadBMPTexture(dir.File("t.bmp"), alpha));
        ASSERT_NE(texture, nullptr);
        const int n = alpha ? 4 : 3;
        EXPECT_EQ(texture->Components, n);
        EXPECT_EQ(texture->Width, 3);
        EXPECT_EQ(texture->Height, 2);
        // Format depends on whether alpha was asked for; Type is the same in both cases.
        EXPECT_EQ(texture->Format, alpha ? 6408u : 6407u);
        EXPECT_EQ(texture->Type, 5121u);
        // Texture row 0 is the picture's bottom row. Pixels are packed n bytes each, 3 per row, so
        // pixel (x, row) starts at (row * 3 + x) * n.
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 3; ++x) {
                const TColor c = row == 0 ? bottom[x] : top[x];
                const unsigned char* p = texture->Pixels.get() + (row * 3 + x) * n;
                // Red comes first, then green, then blue.
                EXPECT_EQ(p[0], GetRValue(c));
                EXPECT_EQ(p[1], GetGValue(c));
                EXPECT_EQ(p[2], GetBValue(c));
                if (alpha) {
                    // The added alpha byte is fully opaque.
                    EXPECT_EQ(p[3], 255);
                }
            }
    }

    // A file that starts like a bitmap but is not one gives nullptr, and so does a missing file.
    WriteFileText(dir.File("broken.bmp"), "BM not really a bitmap");
    EXPECT_EQ(TOpenGLServices::LoadBMPTexture(dir.File("broken.bmp"), false), nullptr);
    EXPECT_EQ(TOpenGLServices::LoadBMPTexture(dir.File("missing.bmp"), true), nullptr);
}

TEST(KvOpenGL, ListsAreSharedWithAnotherComponent)
{
    TKvOpenGL first(nullptr), second(nullptr);
    GLuint list = 0;
    // The first component's OnInit compiles a display list that clears to yellow and keeps its id.
    first.OnInit = [&](TObject*) {
        list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        glClearColor(1, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEndList();
    };
    // Resize runs the first component's OnInit. Both components have contexts before they share
    // lists.
    first.Resize(2, 2);
    second.Resize(2, 2);
    // After sharing, the second component's context can call a list created in the first one.
    ASSERT_TRUE(first.PanelShareLists(&second));
    second.OnPaint = [&](TObject*) { glCallList(list); };
    second.Repaint();
    TBitmap bitmap;
    second.CopyTo(&bitmap);
    // Yellow shows that the shared list ran in the second context.
    EXPECT_EQ(bitmap.Canvas()->GetPixel(1, 1), clYellow);
    // A null partner is refused.
    EXPECT_FALSE(first.PanelShareLists(nullptr));
}

TEST(KvOpenGL, AContextThatCannotBeMadeIsReportedAndPaintsNothing)
{
    // The recorder keeps the text of every dialog shown while it lives.
    TDialogRecorder dialogs;
    TKvOpenGL gl(nullptr);
    gl.cColorBits = 24;  // the renderer draws only into 32-bit bitmaps
    int paints = 0;
    gl.OnPaint = [&](TObject*) { ++paints; };
    // The failed resize reports two messages: first the pixel-format failure, then the failed
    // context creation.
    gl.Resize(4, 4);
    ASSERT_EQ(dialogs.Requests.size(), 2u);
    EXPECT_EQ(dialogs.Requests[0].Text, "SetPixelFormat:2000");
    EXPECT_EQ(dialogs.Requests[1].Text, "Open GL Context Create Failed");
    // Without a context, Repaint reports the failed make-current and never calls OnPaint.
    gl.Repaint();
    EXPECT_EQ(paints, 0);
    ASSERT_EQ(dialogs.Requests.size(), 3u);
    EXPECT_EQ(dialogs.Requests[2].Text, "wglMakeCurrent:6");

    // A later size with a depth it can render recovers.
    gl.cColorBits = 32;
    // Resizing with 32 bits creates a working context: one paint follows, with no new message.
    gl.Resize(4, 4);
    gl.Repaint();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(dialogs.Requests.size(), 3u);
}

TEST(KvOpenGL, OutlineTextIsDrawnAtTheModelPositionInBothFormats)
{
    // Each format gets a fresh component, so fonts built for one format never reach the other.
    for (const TFont3DFormat format : {f_WGL_FONT_POLYGONS, f_WGL_FONT_LINES}) {
        TKvOpenGL gl(nullptr);
        gl.Font3D_Enabled = true;
        gl.Font3D_FirstGylph = 65;
        gl.Font3D_NumGylph = 26;
        gl.SetFont3DFormat(format);
        TFont font;
        font.SetName("DejaVu Sans");
        gl.SetFont3DType(&font);
        gl.OnInit = [](TObject*) {};
        std::string text;
        GLint frontFace = 0;
        gl.OnPaint = [&](TObject*) {
            PixelProjection(64, 32);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glColor3f(1, 1, 1);
            // Glyph units are scaled to 24 pixels, and the text is placed at pixel (1,4).
            glTranslatef(1, 4, 0);
            glScalef(24, 24, 1);
            // The front face is set before Draw3DText and read afterwards to check that it is
            // still GL_CW.
            glFrontFace(GL_CW);
            gl.Draw3DText(text);
            glGetIntegerv(GL_FRONT_FACE, &frontFace);
        };
        // Resize builds the outline font in the chosen format.
        gl.Resize(64, 32);
        auto lit = [&](const std::string& Text) {
            text = Text;
            gl.Repaint();
            TBitmap bitmap;
            gl.CopyTo(&bitmap);
            int count = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 64; ++x) count += bitmap.Canvas()->GetPixel(x, y) == clWhite;
            return count;
        };
        const int a = lit("A");
        EXPECT_GT(a, 10) << format;
        EXPECT_GT(lit("AL"), a) << format;  // the second glyph stands beside the first
        EXPECT_EQ(frontFace, GL_CW);
        // The blank is code 32, outside 65..90, so the whole string draws nothing.
        EXPECT_EQ(lit("A "), 0) << format;  // the blank is below the first glyph
    }
}

}  // namespace KvcTest
