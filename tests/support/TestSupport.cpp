/*
 * Helpers shared by the tests. They create temporary folders that are removed with their contents,
 * format hex digits and a byte sum, read and write files, queue answers for the program's dialogs,
 * send simulated operator clicks and keys, describe a window's frame, find texts that do not fit,
 * and limit file sizes for a scope. The dialog recorder and the file size limit each put back what
 * they replaced when destroyed, so nested ones must end in reverse order of their making.
 */
#include "TestSupport.h"

#include <cctype>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QWidget>
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"

#include <QDir>
#include <csignal>
#include <cstdio>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>

TTempDir::TTempDir()
{
    // The X's become random characters. Auto-removal is off because this object dies at the end of
    // the constructor; the destructor below removes the folder instead.
    QTemporaryDir dir(QDir::tempPath() + "/zeltest-XXXXXX");
    dir.setAutoRemove(false);
    if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
    // The trailing slash lets callers append a name directly, as in Path() + "rep1".
    FPath = dir.path().toStdString() + "/";
}

TTempDir::~TTempDir() { QDir(QString::fromStdString(FPath)).removeRecursively(); }

std::string HexDigits(std::uint64_t Value, int Digits)
{
    char text[24];
    // The width comes from Digits, zero-padded, in capitals: HexDigits(255, 4) gives "00FF".
    std::snprintf(text, sizeof text, "%0*llX", Digits, static_cast<unsigned long long>(Value));
    return text;
}

// A negative value keeps its low 32 bits, so -1 gives "FFFFFFFF".
std::string Hex8(std::int64_t Value) { return HexDigits(static_cast<std::uint32_t>(Value), 8); }

std::string SumDigits(const std::string& Text)
{
    // The byte sum is taken modulo 256 as two digits: "AB" sums to 65 + 66 = 131, giving "83".
    unsigned sum = 0;
    for (unsigned char c : Text) sum += c;
    return HexDigits(sum & 0xFF, 2);
}

// For example, Valued("Speed", 10) gives "Speed 0000000A".
std::string Valued(const std::string& Word, std::int64_t Value) { return Word + " " + Hex8(Value); }

std::string TestNameOf(const std::string& Text)
{
    std::string name;
    // Only letters and digits are kept, so "run 20.5C" becomes "run205C". The cast to unsigned
    // char keeps bytes above 127 valid for isalnum.
    for (const char c : Text)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

std::string ReadFileText(const std::string& Path)
{
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty text.
    std::ifstream in(Path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteFileText(const std::string& Path, const std::string& Text)
{
    // Any earlier content is replaced.
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Text;
    if (!out) throw std::runtime_error("cannot write " + Path);
}

bool FileExists(const std::string& Path)
{
    struct stat info {};
    // This is true for any entry the path names, folders included.
    return stat(Path.c_str(), &info) == 0;
}

bool FileHasData(const std::string& Path)
{
    struct stat info {};
    return stat(Path.c_str(), &info) == 0 && info.st_size > 0;
}

TDialogRecorder::TDialogRecorder()
{
    // Each request is recorded before OnShow sees it. Queued answers are used in order, and
    // Default answers once the queue is empty. The interceptor replaced here is kept so the
    // destructor can restore it.
    FPrevious = SetDialogInterceptor([this](const TDialogRequest& request) {
        Requests.push_back(request);
        if (OnShow) OnShow(request);
        if (Answers.empty()) return Default;
        TDialogAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    });
}

TDialogRecorder::~TDialogRecorder() { SetDialogInterceptor(std::move(FPrevious)); }

std::string ProgramDir() { return std::string(ZEL_PROGRAM_DIR) + "/"; }

std::string SourceDir() { return std::string(ZEL_SOURCE_DIR) + "/"; }

void OperatorClick(QWidget* Widget, int X, int Y)
{
    // The click goes to the innermost child under the point, with the position made local to that
    // child, as a press followed by a release.
    QWidget* target = Widget->childAt(X, Y);
    if (!target) target = Widget;
    const QPointF local = target->mapFrom(Widget, QPoint(X, Y));
    const QPointF global = Widget->mapToGlobal(QPoint(X, Y));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void OperatorKey(QWidget* Widget, int Key)
{
    // Return and Escape carry the text a widget may read from the event ("\r" and the escape
    // character); other keys carry none.
    const QString text = Key == Qt::Key_Return ? QString("\r") : Key == Qt::Key_Escape ? QString(QChar(27)) : QString();
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, text);
    QApplication::sendEvent(Widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, text);
    QApplication::sendEvent(Widget, &release);
}

std::string WindowFrame(TForm* Form)
{
    // A docked form has no frame of its own to describe.
    if (Form->HostDockSite()) return "docked";
    QWidget* widget = Form->Widget();
    // A child window's frame is the frame widget around it in the main window's area.
    QWidget* frame = widget->isWindow() || !widget->parentWidget() ? widget : widget->parentWidget();
    const Qt::WindowFlags flags = frame->windowFlags();
    std::string words;
    switch (flags & Qt::WindowType_Mask) {
    case Qt::Dialog:
        words = "dialog";
        break;
    case Qt::Tool:
        words = "tool";
        break;
    case Qt::SubWindow:
        words = "child";
        break;
    default:
        words = "window";
        break;
    }
    const bool frameless = flags.testFlag(Qt::FramelessWindowHint);
    words += frameless ? ", frameless" : ", titled";
    // Without customising, a window has every button of its kind.
    const bool customised = flags.testFlag(Qt::CustomizeWindowHint);
    // Without CustomizeWindowHint, only plain and child windows count as maximisable; with it, the
    // maximise button hint decides. A Qt::Dialog without customising gives "dialog, titled".
    if (!frameless &&
        (customised ? flags.testFlag(Qt::WindowMaximizeButtonHint)
                    : (flags & Qt::WindowType_Mask) == Qt::Window || (flags & Qt::WindowType_Mask) == Qt::SubWindow))
        words += ", maximisable";
    if (flags.testFlag(Qt::WindowStaysOnTopHint)) words += ", on top";
    // A frame whose minimum and maximum sizes are equal cannot be resized.
    if (frame->minimumSize() == frame->maximumSize()) words += ", fixed";
    return words;
}

namespace {

void CollectClippedTexts(TForm* Form, TControl* Control, std::vector<std::string>& Faults)
{
    // Children are checked before their container, so their faults come first in the list.
    if (auto* parent = dynamic_cast<TWinControl*>(Control)) {
        for (int i = 0; i < parent->ControlCount(); ++i) CollectClippedTexts(Form, parent->Controls(i), Faults);
        if (auto* pages = dynamic_cast<TPageControl*>(Control))
            for (int i = 0; i < pages->PageCount(); ++i) CollectClippedTexts(Form, pages->Pages(i), Faults);
    }
    QWidget* widget = Control->Widget();
    const TControl::TTextNeed need = Control->TextNeed();
    // The form itself, controls needing no text width, and controls hidden within the form are not
    // checked.
    if (need.Width <= 0 || !widget || !widget->isVisibleTo(Form->Widget()) || Control == Form) return;
    const std::string where = Form->GetCaption() + ": " + Control->Name + " \"" + Control->GetCaption() + "\"";
    if (widget->width() < need.Width)
        Faults.push_back(where + " is " + std::to_string(widget->width()) + " wide, its text needs " +
                         std::to_string(need.Width));
    // Flowing text needs only its own width; otherwise the whole widget's width is treated as
    // text.
    QRect text(0, 0, need.Flows ? need.Width : widget->width(), widget->height());
    // Up through the containers to the window's content, which the window scrolls into
    // view where it has less room: nothing above hides the text, no edge cuts it. Windows
    // overlapping windows are the operator's arrangement, not a fault of the layout.
    QWidget* top = Form->ClientWidget();
    for (QWidget* level = widget; level && level != top && !level->isWindow(); level = level->parentWidget()) {
        QWidget* parent = level->parentWidget();
        // At each level, the text's rectangle is moved into the parent's coordinates.
        text.translate(level->pos());
        const QObjectList& siblings = parent->children();
        // Siblings later in the child list are drawn above this level. One covering the whole
        // level is a stacked alternative and ends the check without a fault; one crossing the text
        // is a fault.
        for (qsizetype i = siblings.indexOf(level) + 1; i < siblings.size(); ++i) {
            auto* above = qobject_cast<QWidget*>(siblings[i]);
            if (!above || above->isWindow() || !above->isVisible()) continue;
            if (above->geometry().contains(level->geometry())) return;  // stacked alternate, out of sight
            if (above->geometry().intersects(text)) {
                const TControl* other = TControl::FromWidget(above);
                Faults.push_back(where + " lies under " + (other ? other->Name : std::string("a part of its window")));
                return;
            }
        }
        // The text must lie wholly inside each container up to the window's content.
        if (!parent->rect().contains(text)) {
            const TControl* container = TControl::FromWidget(parent);
            Faults.push_back(where + " runs past the edge of " +
                             (container ? container->Name : std::string("its container")));
            return;
        }
    }
}

}  // namespace

std::vector<std::string> ClippedTexts(TForm* Form)
{
    std::vector<std::string> faults;
    CollectClippedTexts(Form, Form, faults);
    return faults;
}

TFileSizeLimit::TFileSizeLimit(unsigned long Bytes)
{
    // Only the soft limit changes. With SIGXFSZ ignored, a write past the limit fails instead of
    // ending the process.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    FSavedLimit = limit.rlim_cur;
    FPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // The saved soft limit and the previous signal handler are restored.
    limit.rlim_cur = FSavedLimit;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, FPreviousHandler);
}
