// Both windows in the design style: group-box captions on the frame line
// with nothing inside crossing a frame, port names readable whole in the
// narrow port list, labels as wide as designed, disabled indicators legible.
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/WidgetQueries.h"
#include "window/DesignStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <memory>

namespace {

// Builds the real windows and measures them: sub-control rectangles from the style, widths of
// widgets and text, and dark pixels in grabbed images. The design style is applied once, before
// the first window is made, and the measurements depend on it. Most tests take the program from
// their table, let makeWindow build a window for that row and find the widgets by object name, so
// renaming a widget in a window breaks its row here.
enum class Program { Console, Monitor };

std::unique_ptr<QWidget> makeWindow(Program program)
{
    if (program == Program::Console)
        return std::make_unique<rxpanel::ConsoleWindow>();
    return std::make_unique<monitor::MonitorWindow>();
}

// Fills in by hand what a group box passes to its style, since QGroupBox::initStyleOption is
// protected. It describes a box with a normal frame and no check box; a flat or checkable box
// would need other features and sub-controls.
QStyleOptionGroupBox groupBoxOption(const QGroupBox *box)
{
    QStyleOptionGroupBox option;
    // Takes the rectangle, font metrics and direction from the box. The rectangles the style
    // returns are therefore in the box's own coordinates.
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.features = QStyleOptionFrame::None;
    return option;
}

// Counts pixels whose grey value, on a scale of 0 to 255, is below 64. Black text counts and
// mid-grey 128, as in faded disabled text, does not. Colours are weighted: pure blue comes to 39
// and counts, pure red to 87 and does not.
int darkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 64;
    return count;
}

} // namespace

// Lets the test table store a Program in a QVariant. The macro specialises a Qt template and so
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Program)

class WindowLookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { window::applyDesignStyle(); }
    void groupBoxesHoldTheirControlsInsideTheFrame_data();
    void groupBoxesHoldTheirControlsInsideTheFrame();
    void portListShowsEveryTwoDigitPortWhole_data();
    void portListShowsEveryTwoDigitPortWhole();
    void labelsKeepTheirDesignedWidth_data();
    void labelsKeepTheirDesignedWidth();
    void checkedIndicatorsStandOutThoughDisabled();
};

void WindowLookTest::groupBoxesHoldTheirControlsInsideTheFrame_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("groupBox");
    for (const char *name : {"GroupBox5", "GroupBox9", "GroupBox2", "GroupBox1", "GroupBox3"})
        QTest::addRow("console %s", name) << Program::Console << QString::fromLatin1(name);
    QTest::addRow("monitor GroupBox1") << Program::Monitor << QStringLiteral("GroupBox1");
}

void WindowLookTest::groupBoxesHoldTheirControlsInsideTheFrame()
{
    QFETCH(Program, program);
    QFETCH(QString, groupBox);
    const auto window = makeWindow(program);
    auto *box = window->findChild<QGroupBox *>(groupBox);
    // Ends the row when no group box has this name, before the pointer is used below.
    QVERIFY(box);
    const QStyleOptionGroupBox option = groupBoxOption(box);
    const QRect frame = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
    // The comparison that follows is strict at both ends: a caption on rows 0 to 12 passes with
    // the frame line at 6, but not with it at 0 or 12.
    const QRect caption = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);

    // The caption sits on the frame's top line, as the design's coordinates assume.
    QVERIFY2(
        caption.top() < frame.top() && frame.top() < caption.bottom(),
        qPrintable(
            QStringLiteral("caption %1..%2, frame line %3").arg(caption.top()).arg(caption.bottom()).arg(frame.top())));

    // The frame is two pixels wide (etched); every control stays inside it and off the caption.
    const QRect inside = frame.adjusted(2, 2, -2, -2);
    // Direct children only, because geometry() is relative to the parent: a deeper widget's
    // position could not be compared with the box's frame.
    for (QWidget *control : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QString what = QStringLiteral("%1 at %2,%3 %4x%5 in frame %6,%7 %8x%9")
                                 .arg(control->objectName())
                                 .arg(control->x())
                                 .arg(control->y())
                                 .arg(control->width())
                                 .arg(control->height())
                                 .arg(frame.x())
                                 .arg(frame.y())
                                 .arg(frame.width())
                                 .arg(frame.height());
        QVERIFY2(inside.contains(control->geometry()), qPrintable(what));
        QVERIFY2(!caption.intersects(control->geometry()), qPrintable(what));
    }
}

void WindowLookTest::portListShowsEveryTwoDigitPortWhole_data()
{
    QTest::addColumn<Program>("program");
    // The pixel widths in the row names are only labels; the test measures the line edit itself.
    QTest::newRow("console, 60 px") << Program::Console;
    QTest::newRow("monitor, 73 px") << Program::Monitor;
}

void WindowLookTest::portListShowsEveryTwoDigitPortWhole()
{
    QFETCH(Program, program);
    const auto window = makeWindow(program);
    auto *portList = window->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    // A combo box has a line edit only while it is editable, so this also requires the port list
    // to be editable.
    QVERIFY(portList && portList->lineEdit());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QLineEdit *edit = portList->lineEdit();
    // A line edit keeps 2 pixels either side of its text and one for the
    // cursor at the end; a wider text is scrolled and loses its first letters.
    const QMargins margins = edit->textMargins();
    // With a contents width of 40 and no text margins, 35 pixels remain: a name 35 wide passes and
    // one 36 wide fails.
    const int room = edit->contentsRect().width() - margins.left() - margins.right() - 2 * 2 - 1;
    // Tries all 90 names, since digits may differ in width and the widest name depends on the
    // font.
    for (int n = 10; n <= 99; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        const int width = edit->fontMetrics().horizontalAdvance(name);
        QVERIFY2(width <= room,
                 qPrintable(QStringLiteral("%1: %2 px of text in %3 px").arg(name).arg(width).arg(room)));
    }
}

void WindowLookTest::labelsKeepTheirDesignedWidth_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("designedWidth");
    QTest::newRow("console Label4") << Program::Console << "Label4" << 171;
    QTest::newRow("console Label3") << Program::Console << "Label3" << 159;
    QTest::newRow("console Label2") << Program::Console << "Label2" << 134;
    QTest::newRow("console Label6") << Program::Console << "Label6" << 30;
    QTest::newRow("monitor Label21") << Program::Monitor << "Label21" << 114;
    QTest::newRow("monitor Label20") << Program::Monitor << "Label20" << 92;
    QTest::newRow("monitor Label25") << Program::Monitor << "Label25" << 17;
}

void WindowLookTest::labelsKeepTheirDesignedWidth()
{
    QFETCH(Program, program);
    QFETCH(QString, name);
    QFETCH(int, designedWidth);
    const auto window = makeWindow(program);
    auto *label = window->findChild<QLabel *>(name);
    QVERIFY(label);
    // Allows 6 pixels either way for font differences: a label designed 171 wide may be 165 to
    // 177. The window is not shown here, so the width is the one it has once constructed.
    QVERIFY2(qAbs(label->width() - designedWidth) <= 6, qPrintable(QString::number(label->width())));
}

void WindowLookTest::checkedIndicatorsStandOutThoughDisabled()
{
    monitor::MonitorWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCheckBox *button = checkBoxNamed(window, "CheckBox18"); // " Кнопка"
    QCheckBox *jumper = checkBoxNamed(window, "CheckBox10");
    // Both boxes must be disabled, or the counts below would say nothing about how disabled ones
    // are drawn.
    QVERIFY(!button->isEnabled() && !jumper->isEnabled());

    // The check mark and the caption are drawn dark, as on an enabled box.
    const int uncheckedJumper = darkPixels(jumper->grab().toImage());
    // Being disabled stops the user, not the program, so this still sets the mark. The box must
    // start unchecked, or the two counts would be equal and the test would fail.
    jumper->setChecked(true);
    // The caption adds the same to both counts, so the difference is the mark: 50 dark pixels
    // before require at least 58 now.
    const int checkedJumper = darkPixels(jumper->grab().toImage());
    QVERIFY2(
        checkedJumper >= uncheckedJumper + 8,
        qPrintable(QStringLiteral("%1 dark pixels checked, %2 unchecked").arg(checkedJumper).arg(uncheckedJumper)));
    const int caption = darkPixels(button->grab().toImage());
    QVERIFY2(caption >= 40, qPrintable(QStringLiteral("%1 dark pixels in \"Кнопка\"").arg(caption)));
}

QTEST_MAIN(WindowLookTest)
#include "tst_windowlook.moc"
