// How the window and the boxes it opens look and what screen readers hear
// of them, on the offscreen platform.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest/QtTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "framework/afxprogress.h"
#include "framework/afxwin.h"
#include "framework/dialog_window.h"
#include "platform/file_access.h"
#include "resources/resource.h"
#include "resources/resource_data.h"
#include "ui/config_dlg.h"

namespace {

namespace rs = trovik::resources;

const rs::DialogTemplate& MainTemplate() { return *rs::FindDialogTemplate(IDD_TROVIK_DIALOG); }

// Walks the accessibility tree depth first, adding each parent before its children; null children
// are skipped, so the list holds only interfaces that exist.
void CollectInterfaces(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& out) {
    out.push_back(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* child = iface->child(i)) CollectInterfaces(child, out);
}

}  // namespace

// Qt Test calls init before each test slot and cleanup after it, so each test gets a newly created
// dialog that no earlier test has clicked or dropped open.
class DialogLookTest : public QObject {
    Q_OBJECT

private slots:
    // The port environment is built before the dialog and handed to it before Create, and the test
    // waits for the window to become active so that clicks and popups reach it.
    void init();
    void cleanup();

    void groupBoxFramesRunThroughTheirCaptions();
    void droppedListsStayWithinTheirHeight();
    void droppedListIsWideEnoughForItsEntries();
    void controlsAreAnnouncedByTheirLabels();

private:
    QWidget* Window() const { return m_dlg->GetSafeHwnd(); }
    QWidget* Control(int id) const { return m_dlg->GetDlgItem(id)->GetSafeHwnd(); }
    // Expects a button at that id; the test uses it to switch which configuration's controls are
    // visible before checking them.
    void Click(int id) { QTest::mouseClick(qobject_cast<QAbstractButton*>(Control(id)), Qt::LeftButton); }

    trovik::SystemFileAccess m_files;
    // Built from m_files, which is declared earlier and so outlives it; the dialog holds this
    // environment, so cleanup destroys the dialog first.
    std::unique_ptr<trovik::PortEnvironment> m_ports;
    std::unique_ptr<CConfigDlg> m_dlg;
};

void DialogLookTest::init() {
    m_ports = std::make_unique<trovik::PortEnvironment>(m_files, "sim");
    m_dlg = std::make_unique<CConfigDlg>();
    m_dlg->SetProgrammingPorts(*m_ports);
    QVERIFY(m_dlg->Create());
    QVERIFY(QTest::qWaitForWindowActive(Window()));
}

void DialogLookTest::cleanup() {
    // A test that fails while a list is dropped leaves its popup open, so it is closed here before
    // the next test needs an active window.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    m_dlg.reset();
    m_ports.reset();
    // Clears any message-box hook so that none carries over to the next test.
    AfxSetMessageBoxHook(nullptr);
}

void DialogLookTest::groupBoxFramesRunThroughTheirCaptions() {
    // Every control of the template, shown or not, is kept clear of the
    // frames' lines and captions.
    QRegion controls;
    // Only the window's direct children count, and hidden ones are included, so controls from both
    // configurations must stay clear of every frame.
    for (QWidget* child : Window()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QGroupBox*>(child) == nullptr) controls += child->geometry();
    const QRgb background = Window()->palette().color(QPalette::Window).rgb();

    const QList<QGroupBox*> boxes = Window()->findChildren<QGroupBox*>();
    QCOMPARE(boxes.size(), 3);
    for (QGroupBox* box : boxes) {
        const QImage picture = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A pixel counts as painted when its RGB differs from the window background; alpha is
        // masked off on both sides.
        auto painted = [&](int x, int y) { return (picture.pixel(x, y) & 0xFFFFFFu) != (background & 0xFFFFFFu); };
        // The top line: the first row painted across most of the box.
        int topLine = -1;
        // The top line is the first row in which more than half the pixels are painted; in a
        // 200-pixel-wide box that means at least 101. It must fall within one font height of the
        // top.
        for (int y = 0; y < picture.height() && topLine < 0; ++y) {
            int count = 0;
            for (int x = 0; x < picture.width(); ++x) count += painted(x, y) ? 1 : 0;
            if (count > picture.width() / 2) topLine = y;
        }
        const QString name = box->title();
        QVERIFY2(topLine >= 0 && topLine < box->fontMetrics().height(), qPrintable(name));
        // The caption stands on it, rising above it.
        bool above = false;
        for (int y = 0; y < topLine && !above; ++y)
            for (int x = 0; x < picture.width() && !above; ++x) above = painted(x, y);
        QVERIFY2(above, qPrintable(name));

        // Each painted pixel is mapped to window coordinates, and the test fails at the first one
        // that falls inside a control's rectangle.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QPoint at = box->mapTo(Window(), QPoint(x, y));
                if (painted(x, y) && controls.contains(at))
                    QFAIL(qPrintable(QStringLiteral("%1 is drawn over a control at %2, %3").arg(name).arg(at.x()).arg(at.y())));
            }
        }
    }
}

void DialogLookTest::droppedListsStayWithinTheirHeight() {
    // Converts the template's dialog units to pixels for this window, so the expected height
    // follows the dialog's font.
    const afx::DialogUnits& units = afx::DialogOf(Window())->Units();
    const QRect window(Window()->mapToGlobal(QPoint(0, 0)), Window()->size());
    int lists = 0;
    for (const rs::DialogControl& control : MainTemplate().controls) {
        if (control.kind != rs::ControlKind::DropDownList) continue;
        ++lists;
        // The second message-bits list lives in configuration 2. Every other list is checked with
        // configuration 1 shown, so the list is visible when it opens.
        Click(control.id == IDC_MESSAGE_BITS2 ? IDC_CONFIGURATION2 : IDC_CONFIGURATION1);
        auto* list = qobject_cast<QComboBox*>(Control(control.id));
        QVERIFY(list->isVisible());
        // For a drop-down list the template's height covers the closed box and its open list
        // together, so the measurement runs from the top of the closed box to the bottom of the
        // popup.
        const int droppedHeight = units.ToPixels(control.x, control.y, control.cx, control.cy).height();

        list->showPopup();
        QWidget* popup = list->view()->window();
        QTRY_VERIFY(popup->isVisible());
        const QRect closed(list->mapToGlobal(QPoint(0, 0)), list->size());
        const QRect open = popup->frameGeometry();
        const QString name = list->objectName();
        // A list below the closed box, not a menu over it.
        QVERIFY2(open.top() >= closed.bottom(), qPrintable(name));
        // No higher than the template says, inside the window, and, when
        // not every entry fits, using that height and scrolling through the
        // rest.
        const int row = list->view()->sizeHintForRow(0);
        // Integer division counts only whole rows: a 100-pixel viewport with 18-pixel rows shows
        // 5.
        const int rowsShown = list->view()->viewport()->height() / row;
        const bool scrolls = rowsShown < list->count();
        // QRect::bottom is inclusive, so one is added: closed top 50 and open bottom 149 give a
        // height of 100.
        const int height = open.bottom() + 1 - closed.top();
        // When the entries scroll, the list must use the template height to within one row: with a
        // dropped height of 120 and 18-pixel rows, the height must be 103 to 120.
        QVERIFY2(height <= droppedHeight && (!scrolls || height > droppedHeight - row),
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(name).arg(height).arg(droppedHeight)));
        QVERIFY2(window.contains(open), qPrintable(name));
        QVERIFY(rowsShown >= 1);
        QCOMPARE(list->view()->verticalScrollBar()->isVisible(), scrolls);
        list->hidePopup();
        QTRY_VERIFY(!popup->isVisible());
    }
    // The template is expected to hold exactly three drop-down lists.
    QCOMPARE(lists, 3);
}

void DialogLookTest::droppedListIsWideEnoughForItsEntries() {
    auto* ports = qobject_cast<QComboBox*>(Control(IDC_COM_PORT));
    // This entry is far wider than the closed box, so the popup must widen past the box while
    // staying on the screen's available area.
    ports->addItem(QStringLiteral("ttyUSB0 \u2014 FT232R USB UART (by-id: usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0)"));
    ports->showPopup();
    QAbstractItemView* view = ports->view();
    QTRY_VERIFY(view->window()->isVisible());
    QVERIFY(view->window()->width() > ports->width());
    // The viewport must be at least as wide as column 0 needs, so no entry is cut off.
    QVERIFY(view->viewport()->width() >= view->sizeHintForColumn(0));
    QVERIFY(ports->screen()->availableGeometry().contains(view->window()->frameGeometry()));
}

void DialogLookTest::controlsAreAnnouncedByTheirLabels() {
    // Each box and list is announced by the text that labels it on the
    // screen; buttons and check boxes by their own text.
    const std::map<int, QString> labels = {
        {IDC_CALLSIGN1, QStringLiteral("Callsign")},
        {IDC_SSID1, QStringLiteral("SSID")},
        {IDC_PATH1, QStringLiteral("Path:")},
        {IDC_AUTO_INTERVAL1, QStringLiteral("Delay Between Auto Transmissions")},
        {IDC_MANUAL_INTERVAL1, QStringLiteral("Delay Between Manual Transmissions")},
        {IDC_QUIET_TIME1, QStringLiteral("Quiet Time: (Secs)")},
        {IDC_SLOW_SPEED1, QStringLiteral("Slow Speed Factor:")},
        {IDC_ICON_CODE1, QStringLiteral("Icon Number:")},
        {IDC_BEACON_TEXT1, QStringLiteral("Beacon Text (50 Characters Max)")},
        {IDC_BEACON_EVERY1, QStringLiteral("Beacon Every")},
        {IDC_MESSAGE_BITS1, QStringLiteral("Message Bits:")},
        {IDC_AUTO_TXDELAY, QStringLiteral("Auto TXDelay (ms.):")},
        {IDC_MANUAL_TXDELAY, QStringLiteral("Manual TXDelay (ms.):")},
        {IDC_COM_PORT, QStringLiteral("Com Port")},
    };
    // Configuration 2's controls share Configuration 1's labels.
    auto labelOf = [&labels](int id) -> QString {
        // A profile 1 field is mapped to the control of its profile 0 counterpart, which is the
        // one keyed in the table. An id with no entry gives an empty string, and that fails the
        // check below unless the control is a button.
        if (const trovik::SettingsField* field = trovik::FindFieldByControl(id); field != nullptr && field->profile == 1)
            id = trovik::FindField(field->id, 0).controlId;
        auto it = labels.find(id);
        return it != labels.end() ? it->second : QString();
    };
    std::set<int> focusable;
    for (const rs::DialogControl& control : MainTemplate().controls)
        if (control.kind != rs::ControlKind::Static && control.kind != rs::ControlKind::GroupBox)
            focusable.insert(control.id);
    // All template controls other than static text and group boxes should take focus, 32 of them.
    QCOMPARE(focusable.size(), std::size_t{32});

    for (int shown : {IDC_CONFIGURATION1, IDC_CONFIGURATION2}) {
        Click(shown);
        std::vector<QAccessibleInterface*> interfaces;
        CollectInterfaces(QAccessible::queryAccessibleInterface(Window()), interfaces);
        std::set<int> announced;
        for (QAccessibleInterface* iface : interfaces) {
            auto* widget = qobject_cast<QWidget*>(iface->object());
            // Hidden controls are not skipped. The set comparison at the end needs all 32 to be
            // announced in both passes, so the hidden configuration's controls must stay in the
            // accessibility tree.
            if (widget == nullptr || widget->parentWidget() != Window() || widget->focusPolicy() == Qt::NoFocus) continue;
            // The control id is read from this property; a widget without it yields 0.
            const int id = widget->property("afxControlId").toInt();
            announced.insert(id);
            QString expected = labelOf(id);
            // A button is named by its own text with mnemonic markers removed, so "&Send" is
            // expected as "Send".
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) expected = button->text().remove(QLatin1Char('&'));
            const QString what = QStringLiteral("control %1").arg(id);
            QVERIFY2(!expected.isEmpty(), qPrintable(what));
            // Lists are named by their entry on some platforms; their label
            // speaks for them there, through its relation.
            if (iface->role() == QAccessible::ComboBox) QCOMPARE(widget->accessibleName(), expected);
            else QCOMPARE(iface->text(QAccessible::Name), expected);
            // The label of the control shown says that it labels it.
            if (widget->isVisible() && !labelOf(id).isEmpty()) {
                // Only visible controls that have a screen label are checked. Each must have
                // exactly one label relation, and that label's name must match the expected text.
                const auto relations = iface->relations(QAccessible::Label);
                QVERIFY2(relations.size() == 1, qPrintable(what));
                QCOMPARE(relations.front().first->text(QAccessible::Name), expected);
            }
        }
        QCOMPARE(announced, focusable);
    }
}

// Creates the application and runs each private slot between init and cleanup. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(DialogLookTest)
#include "dialog_look_test.moc"
