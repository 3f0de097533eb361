// The OpenGL panel: the buffering flags it keeps, the context made with its window, the
// events run with the context current, buffer swaps, the picture the window shows and
// the bitmap file it saves.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include "TestSupport.h"
#include "kvc/OpenGLPanel.h"
#include "platform/gl/Printers.h"

namespace KvcTest {
using namespace KVC;

namespace {

// Adds each member to an initially empty set, so an empty list gives the empty set.
TPFDFlagSet Flags(std::initializer_list<TPFDFlags> Members)
{
    TPFDFlagSet set;
    for (TPFDFlags m : Members) set << m;
    return set;
}

// Clears only the colour buffer, with alpha 1.
void Clear(float R, float G, float B)
{
    glClearColor(R, G, B, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Each test gets an unowned 7 x 5 panel whose paint handler draws the left three columns white on
// a background whose red part is Red and whose blue part is 1, so it is blue while Red stays 0.
struct TPanelFixture : ::testing::Test {
    void SetUp() override
    {
        Panel = std::make_unique<TOpenGLPanel>(nullptr);
        Panel->SetBounds(0, 0, 7, 5);
        Panel->OnPaint = [this](TObject*) {
            ++Paints;
            glViewport(0, 0, 7, 5);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // One unit becomes one pixel, so x = 3 is the border between columns 2 and 3.
            glOrtho(0, 7, 0, 5, -1, 1);
            Clear(Red, 0, 1);
            glColor3f(1, 1, 1);
            glBegin(GL_QUADS);  // the left three columns, white
            glVertex2f(0, 0);
            glVertex2f(3, 0);
            glVertex2f(3, 5);
            glVertex2f(0, 5);
            glEnd();
        };
    }
    // The picture the panel saves, read back from its bitmap file.
    void Saved(TBitmap& Bitmap)
    {
        // Each save overwrites panel.bmp, so the bitmap always holds the latest save.
        Panel->SaveOpenGLPanelToFile(Dir.File("panel.bmp"));
        Bitmap.LoadFromFile(Dir.File("panel.bmp"));
    }
    TTempDir Dir;
    std::unique_ptr<TOpenGLPanel> Panel;
    // Counts the runs of the fixture's paint handler.
    int Paints = 0;
    // The red part of the background; a test can change it after SetUp.
    float Red = 0;
};

}  // namespace

TEST(OpenGLPanel, KeepsExactlyOneOfGdiSupportAndDoubleBuffering)
{
    struct Case {
        // Old is set first, then New; Kept is what the getter must hold afterwards.
        TPFDFlagSet Old, New, Kept;
    };
    const TPFDFlagSet defaults = Flags({f_PFD_DRAW_TO_WINDOW, f_PFD_SUPPORT_OPENGL, f_PFD_DOUBLEBUFFER});
    const TPFDFlagSet gdi = Flags({f_PFD_DRAW_TO_WINDOW, f_PFD_SUPPORT_GDI});
    // A New with both GDI support and double buffering keeps only the one Old lacked; a New with
    // neither gains the one Old lacked; a New with exactly one stays as given. For example,
    // defaults to {DRAW_TO_WINDOW} gains SUPPORT_GDI.
    const Case cases[] = {
        {defaults, Flags({f_PFD_DRAW_TO_WINDOW}), Flags({f_PFD_DRAW_TO_WINDOW, f_PFD_SUPPORT_GDI})},
        {defaults, Flags({f_PFD_SUPPORT_GDI, f_PFD_DOUBLEBUFFER, f_PFD_STEREO}),
         Flags({f_PFD_SUPPORT_GDI, f_PFD_STEREO})},
        {gdi, Flags({f_PFD_DRAW_TO_WINDOW}), Flags({f_PFD_DRAW_TO_WINDOW, f_PFD_DOUBLEBUFFER})},
        {gdi, Flags({f_PFD_SUPPORT_GDI, f_PFD_DOUBLEBUFFER}), Flags({f_PFD_DOUBLEBUFFER})},
        {defaults, Flags({f_PFD_SUPPORT_GDI}), Flags({f_PFD_SUPPORT_GDI})},
        {defaults, Flags({f_PFD_DOUBLEBUFFER}), Flags({f_PFD_DOUBLEBUFFER})},
    };
    for (const Case& c : cases) {
        TOpenGLPanel panel(nullptr);
        EXPECT_EQ(panel.GetPFDFlags(), defaults);
        panel.SetPFDFlags(c.Old);
        EXPECT_EQ(panel.GetPFDFlags(), c.Old);
        panel.SetPFDFlags(c.New);
        // Compared through Bits so the message can print the raw values.
        EXPECT_EQ(panel.GetPFDFlags().Bits, c.Kept.Bits) << c.Old.Bits << " -> " << c.New.Bits;
    }
}

TEST(OpenGLPanel, DefaultsAndSetters)
{
    TOpenGLPanel panel(nullptr);
    EXPECT_EQ(panel.GetPFDPixelType(), f_PFD_TYPE_RGBA);
    EXPECT_EQ(panel.GetPFDNumColorBits(), 32);
    EXPECT_EQ(panel.GetPFDNumDepthBits(), 32);
    EXPECT_EQ(panel.GLSwapBuffers, Auto);
    EXPECT_EQ(panel.GetOpenGLPrintScale(), pglProportional);
    EXPECT_EQ(panel.GetOpenGLPixelsPerInch(), 96);
    EXPECT_FALSE(panel.Font3D_Enabled);
    EXPECT_FALSE(panel.Font2D_Enabled);
    EXPECT_EQ(panel.Font3D_Type()->GetName(), "Arial");
    EXPECT_EQ(panel.Font3D_Type()->GetHeight(), -9);
    EXPECT_EQ(panel.Font2D_Type()->GetName(), "Arial");
    // First glyph 32 with 96 glyphs covers codes 32 to 127.
    EXPECT_EQ(panel.Font3D_FirstGylph, 32);
    EXPECT_EQ(panel.Font3D_NumGylph, 96);
    EXPECT_EQ(panel.Font2D_FirstGylph, 32);
    EXPECT_EQ(panel.Font2D_NumGylph, 96);
    EXPECT_FLOAT_EQ(panel.Font3D_MaxDeviation, 0.0f);
    EXPECT_FLOAT_EQ(panel.Font3D_Extrustion, 0.1f);
    EXPECT_EQ(panel.GetFont3DFormat(), f_WGL_FONT_POLYGONS);
    EXPECT_FALSE(panel.ContextCreated());  // the window is made when loading ends

    TFont font;
    font.SetName("DejaVu Serif");
    // SetFont changes only the 2D font; the 3D font stays Arial until SetFont3DType.
    panel.SetFont(&font);
    EXPECT_EQ(panel.Font2D_Type()->GetName(), "DejaVu Serif");
    EXPECT_NE(panel.Font2D_Type(), &font);  // copied, not taken over
    EXPECT_EQ(panel.Font3D_Type()->GetName(), "Arial");
    panel.SetFont3DType(&font);
    EXPECT_EQ(panel.Font3D_Type()->GetName(), "DejaVu Serif");
    panel.SetFont3DFormat(f_WGL_FONT_LINES);
    EXPECT_EQ(panel.GetFont3DFormat(), f_WGL_FONT_LINES);
}

TEST_F(TPanelFixture, TheWindowBringsTheContextAndTheEventsRunWithItCurrent)
{
    std::vector<std::string> order;
    Panel->OnPreInit = [&](TObject*) {
        order.push_back("preinit");
        EXPECT_FALSE(Panel->ContextCreated());
    };
    Panel->Font2D_Enabled = true;
    Panel->OnInit = [&](TObject*) {
        order.push_back("init");
        EXPECT_EQ(wglGetCurrentContext(), Panel->RenderingContext());
        EXPECT_NE(Panel->Font2D(), nullptr);  // fonts come first
    };
    Panel->OnResize = [&](TObject*) {
        order.push_back("resize");
        EXPECT_EQ(wglGetCurrentContext(), Panel->RenderingContext());
    };
    Panel->SetBounds(0, 0, 8, 5);  // no window yet: no event
    // Ending the load makes the window and its context and runs OnPreInit and then OnInit; no
    // resize event comes here, as the order check shows.
    Panel->EndLoading();
    ASSERT_TRUE(Panel->ContextCreated());
    EXPECT_TRUE(Panel->DoubleBuffered());
    // After the events the panel leaves no context current.
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"preinit", "init"}));
    Panel->Show();
    order.clear();
    // Once shown, a size change runs OnResize once with the context current and then releases it.
    Panel->SetBounds(0, 0, 7, 5);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"resize"}));

    // MakeOpenGLPanelCurrent leaves the context current for the caller.
    ASSERT_TRUE(Panel->MakeOpenGLPanelCurrent());
    EXPECT_EQ(wglGetCurrentContext(), Panel->RenderingContext());
    // Static: it clears the current context whatever panel made it current.
    TOpenGLPanel::MakeOpenGLPanelNotCurrent();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(TPanelFixture, SavesThePaintedPictureAsABitmapFile)
{
    Panel->EndLoading();
    TBitmap saved;
    Saved(saved);
    // After loading and one save, the paint handler has run exactly once.
    EXPECT_EQ(Paints, 1);
    ASSERT_EQ(saved.GetWidth(), 7);
    ASSERT_EQ(saved.GetHeight(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(saved.Canvas()->GetPixel(x, y), x < 3 ? clWhite : clBlue) << x << "," << y;

    // A name that cannot be written reaches the caller.
    EXPECT_THROW(Panel->SaveOpenGLPanelToFile(Dir.File("no/such/folder/panel.bmp")), std::exception);
}

TEST_F(TPanelFixture, TheWindowShowsTheFrontBuffer)
{
    Panel->EndLoading();
    // grab copies what the widget shows on screen, not a fresh save.
    const QImage shown = Panel->Widget()->grab().toImage();
    ASSERT_EQ(shown.width(), 7);
    EXPECT_EQ(Paints, 1);
    // The mask drops the alpha byte, leaving 0xFFFFFF for white at (0,0) and 0x0000FF for blue at
    // (6,4).
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(6, 4) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(TPanelFixture, ManualSwapShowsThePictureOnlyWhenAsked)
{
    // In manual mode the painted picture stays in the back buffer until SwapBuffers is called.
    Panel->GLSwapBuffers = Manual;
    Panel->EndLoading();
    TBitmap saved;
    Saved(saved);
    EXPECT_EQ(Paints, 1);
    EXPECT_EQ(saved.Canvas()->GetPixel(6, 0), clBlack);  // still the untouched front buffer
    Panel->SwapBuffers();
    // With no paint handler the next save cannot draw again, so the blue must come from the swap.
    Panel->OnPaint = nullptr;
    Saved(saved);
    EXPECT_EQ(saved.Canvas()->GetPixel(6, 0), clBlue);
}

TEST_F(TPanelFixture, ASingleBufferedPanelDrawsStraightToTheWindow)
{
    // No double buffering here, and with GDI support given alone the set is kept as is.
    Panel->SetPFDFlags(Flags({f_PFD_DRAW_TO_WINDOW, f_PFD_SUPPORT_OPENGL, f_PFD_SUPPORT_GDI}));
    Panel->GLSwapBuffers = Manual;
    Panel->EndLoading();
    EXPECT_FALSE(Panel->DoubleBuffered());
    TBitmap saved;
    Saved(saved);
    EXPECT_EQ(saved.Canvas()->GetPixel(6, 0), clBlue);
    // A swap does nothing: the picture stays as it was drawn.
    Red = 1;
    Panel->OnPaint = [](TObject*) { Clear(0, 1, 0); };
    // The save that follows runs the green handler straight into the window, which gives lime.
    Panel->SwapBuffers();
    Saved(saved);
    EXPECT_EQ(saved.Canvas()->GetPixel(6, 0), clLime);
    Panel->SwapBuffers();
    // With painting off, the second swap must leave the lime in place.
    Panel->OnPaint = nullptr;
    Saved(saved);
    EXPECT_EQ(saved.Canvas()->GetPixel(6, 0), clLime);
}

TEST_F(TPanelFixture, BitmapTextDrawsOnlyWhenEveryCharacterHasAGlyph)
{
    Panel->Font2D_Enabled = true;
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetHeight(-4);
    Panel->SetFont(&font);
    // Two narrow glyphs that fit in the 7 x 5 picture at a height of 4.
    std::string text = "ii";
    Panel->OnPaint = [&](TObject*) {
        glViewport(0, 0, 7, 5);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 7, 0, 5, -1, 1);
        Clear(0, 0, 0);
        glColor3f(1, 1, 1);
        glRasterPos2i(1, 1);
        Panel->Draw2DText(text);
    };
    Panel->OnInit = [](TObject*) {};
    Panel->EndLoading();
    // Counts the white pixels of a fresh save, from 0 to 35.
    auto lit = [&] {
        TBitmap saved;
        Saved(saved);
        int count = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) count += saved.Canvas()->GetPixel(x, y) == clWhite;
        return count;
    };
    EXPECT_GT(lit(), 0);
    // Code 31 lies below the first glyph, 32, so the whole text must be skipped, the valid 'i'
    // included.
    text = std::string("i") + char(31);
    EXPECT_EQ(lit(), 0);
}

TEST_F(TPanelFixture, PanelsShareDisplayLists)
{
    GLuint list = 0;
    Panel->OnInit = [&](TObject*) {
        // The list is made in the first panel's context while it is current during OnInit.
        list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        Clear(1, 0, 1);
        glEndList();
    };
    Panel->EndLoading();
    TOpenGLPanel other(nullptr);
    other.SetBounds(0, 0, 3, 3);
    other.EndLoading();
    // Sharing is done after both contexts exist and must succeed before the other panel can call
    // the list.
    ASSERT_TRUE(Panel->PanelShareLists(&other));
    other.OnPaint = [&](TObject*) { glCallList(list); };
    other.SaveOpenGLPanelToFile(Dir.File("other.bmp"));
    TBitmap saved;
    saved.LoadFromFile(Dir.File("other.bmp"));
    // The list clears to red plus blue, which is fuchsia, so the 3 x 3 picture must be fuchsia at
    // (2,2).
    EXPECT_EQ(saved.Canvas()->GetPixel(2, 2), clFuchsia);
}

TEST(OpenGLPanel, DisplayDepthIsReadButNotChanged)
{
    EXPECT_GT(TOpenGLPanel::GetDisplayBPP(), 0);
    // The display depth is never changed: the setter reports false.
    EXPECT_FALSE(TOpenGLPanel::SetDisplayBPP(16));
}

TEST_F(TPanelFixture, ANewParentRebuildsTheContextAndItsFonts)
{
    int inits = 0;
    Panel->Font2D_Enabled = true;
    // Counts context creations: one at the end of loading, then one at each change of parent.
    Panel->OnInit = [&](TObject*) { ++inits; };
    Panel->EndLoading();
    ASSERT_NE(Panel->Font2D(), nullptr);
    TCustomControl parent(nullptr);
    parent.EndLoading();
    Panel->SetParent(&parent);
    // Two: one from loading and one from the new parent.
    EXPECT_EQ(inits, 2);
    ASSERT_TRUE(Panel->ContextCreated());
    EXPECT_NE(Panel->Font2D(), nullptr);
    TBitmap saved;
    Saved(saved);
    // (0,0) lies in the white columns, so the rebuilt context still paints the fixture's picture.
    EXPECT_EQ(saved.Canvas()->GetPixel(0, 0), clWhite);
    Panel->SetParent(nullptr);
    // Leaving the parent rebuilds once more, making 3.
    EXPECT_EQ(inits, 3);
}

TEST(OpenGLPanel, PrintedSizeFollowsThePrintScale)
{
    struct Case {
        TOpenGLPrintScale Scale;
        int PixelsPerInch;
        int PageWidth, PageHeight;
        TSize Printed;
        int PixelsPerInchAfter;
    };
    // A 100 x 40 picture on a 600 x 300 dpi printer: margins 108 and 54 dots.
    const Case cases[] = {
        {pglNone, 96, 5000, 7000, {100, 40}, 96},
        {pglProportional, 96, 5000, 7000, {625, 125}, 96},
        {pglProportional, 0, 5000, 7000, {625, 125}, 96},  // no resolution: the screen's 96
        {pglProportional, 200, 5000, 7000, {300, 60}, 200},
        {pglPrintToFit, 96, 5216, 3108, {7500, 3000}, 96},  // wider than high: fits the height
        {pglPrintToFit, 96, 1216, 7108, {1000, 400}, 96},   // otherwise the width, whole factors
        {pglPrintToFit, 96, 1296, 7108, {1080, 400}, 96},
        {pglPrintToFit, 96, 300, 3108, {84, 0}, 96},  // page narrower than the picture: factor 0
    };
    for (const Case& c : cases) {
        TOpenGLPanel panel(nullptr);
        panel.SetOpenGLPrintScale(c.Scale);
        panel.SetOpenGLPixelsPerInch(c.PixelsPerInch);
        // Proportional: 100 x 600 / 96 = 625 wide and 40 x 300 / 96 = 125 high. To fit: the page
        // less its margins (5216 - 216 = 5000 by 3108 - 108 = 3000) is wider than high, so the
        // height takes 3000 and the width is 100 x (3000 / 40 = 75) = 7500. Otherwise the width
        // takes 1296 - 216 = 1080 and the height is 40 x (1080 / 100 = 10) = 400.
        EXPECT_EQ(panel.PrintedSize(600, 300, c.PageWidth, c.PageHeight, 100, 40), c.Printed)
            << c.Scale << " " << c.PixelsPerInch << " " << c.PageWidth << "x" << c.PageHeight;
        // A resolution of 0 reads back as 96 after the call.
        EXPECT_EQ(panel.GetOpenGLPixelsPerInch(), c.PixelsPerInchAfter);
    }
    TOpenGLPanel panel(nullptr);
    panel.SetOpenGLPrintScale(pglPrintToFit);
    // A 0 x 0 picture prints at 0 x 0.
    EXPECT_EQ(panel.PrintedSize(600, 300, 5000, 7000, 0, 0), (TSize{0, 0}));
}

TEST_F(TPanelFixture, PrintsThePaintedPicture)
{
    Panel->EndLoading();
    // The print goes to a PDF file; the name is cleared afterwards so later prints are not
    // redirected.
    Printer()->SetOutputFileName(Dir.File("print.pdf"));
    Panel->PrintOpenGLPanel();
    Printer()->SetOutputFileName("");
    EXPECT_EQ(Paints, 1);
    // The job has ended by the time PrintOpenGLPanel returns.
    EXPECT_FALSE(Printer()->Printing());
    const std::string pdf = ReadFileText(Dir.File("print.pdf"));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Image"), std::string::npos);  // the picture is on the page
}

}  // namespace KvcTest
