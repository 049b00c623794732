// What only the Qt window has: how it and the boxes it opens look and what
// screen readers hear of them, on the offscreen platform; and its port list
// on a made-up machine. (What the window does is tested on both backends
// by window_test.cpp.)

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
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScrollBar>
#include <QTemporaryDir>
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
#include "framework/dialog_qt.h"
#include "platform/file_access.h"
#include "resources/resource.h"
#include "resources/resource_data.h"
#include "resources/setting_controls.h"
#include "settings_file/settings_file.h"
#include "ui/config_app.h"
#include "ui/config_dlg.h"
#include "ui/programming_ports.h"

#include "modal_watch.h"

namespace {

namespace rs = trovik::resources;

const rs::DialogTemplate& MainTemplate() { return *rs::FindDialogTemplate(IDD_TROVIK_DIALOG); }

// Centre of the whole frame, title bar included, so a window and its owner are compared by what
// the user sees of each.
QPoint Centre(const QWidget* window) { return window->frameGeometry().center(); }

// The same face at the same size: the text reads alike.
bool SameFont(const QFont& a, const QFont& b) {
    // Compares what each font resolves to on this system, not the QFont as asked for, so two fonts
    // requested differently but drawn alike still match; family, line height and average character
    // width must all agree.
    return QFontInfo(a).family() == QFontInfo(b).family() && QFontMetrics(a).height() == QFontMetrics(b).height() &&
           QFontMetrics(a).averageCharWidth() == QFontMetrics(b).averageCharWidth();
}

// Centred over `owner`, or pushed to an edge of the screen's work area.
bool CentredOver(const QWidget* window, const QWidget* owner) {
    // The work area leaves out panels and taskbars, so a window pushed against its edge still
    // counts as placed.
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // For example, an owner centred at (400, 300) and a box centred at (401, 299) give an offset
    // of (1, -1), which the one-pixel tolerance below accepts as centred.
    const QPoint offset = Centre(window) - Centre(owner);
    // Each axis passes when centred within a pixel or flush with an edge of the work area, as a
    // box too large to centre over an owner near the screen's edge is moved to that edge instead.
    const bool x = std::abs(offset.x()) <= 1 || frame.left() == area.left() || frame.right() == area.right();
    const bool y = std::abs(offset.y()) <= 1 || frame.top() == area.top() || frame.bottom() == area.bottom();
    // The frame must also lie wholly inside the work area, so a window flush with one edge but
    // hanging over the other fails.
    return x && y && area.contains(frame);
}

// Centred once the window manager, if any, has framed and placed it.
bool BecomesCentredOver(const QWidget* window, const QWidget* owner) {
    // Polls for up to two seconds, since a window manager can move a window after it is shown;
    // false if it never settles.
    return QTest::qWaitFor([&] { return CentredOver(window, owner); }, 2000);
}

// Runs `check` on the next modal window, then closes the window, whatever
// `check` found.
void CheckModal(std::function<void(QWidget*)> check) {
    // A failing QVERIFY inside `check` returns only from `check`, so the window is still closed
    // afterwards and the call that opened it can return instead of blocking the test.
    WhenModalAppears([check](QWidget* modal) {
        check(modal);
        // Skips the close when `check` already closed or hid the window.
        if (modal->isVisible()) modal->close();
    });
}

// Depth first, each parent before its children, flattening the whole accessibility tree under
// `iface` into `out`; children that come back null are skipped.
void CollectInterfaces(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& out) {
    out.push_back(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* child = iface->child(i)) CollectInterfaces(child, out);
}

}  // namespace

// Each test gets a fresh main dialog from init, given a port environment before Create, and
// cleanup tears it down with any popup or message box hook the test left behind.
class DialogLookTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void groupBoxFramesRunThroughTheirCaptions();
    void droppedListsStayWithinTheirHeight();
    void droppedListIsWideEnoughForItsEntries();
    void controlsAreAnnouncedByTheirLabels();
    void controlsAreAnnouncedWithTheirGroupUnitAndRange();
    void messageBoxReadsLikeTheDialog();
    void aLongMessageFitsTheScreen();
    void openListsSettingsFilesAndImages();
    void progressBoxIsAnnouncedByItsTextAndValue();
    void helpStandsOverTheDialogAndKeepsItsIndents();
    void mainWindowStandsAloneAndAboutBoxOverIt();
    void portListReachesEveryPortOfTheMachine();
    void portListOffersAnFt232rsFastModeAndProgressSaysTimeLeft();

private:
    // The dialog's top-level widget, the window every check here measures against.
    QWidget* Window() const { return m_dlg->GetSafeHwnd(); }
    // `id` must be one the dialog created, as the item is used without a check.
    QWidget* Control(int id) const { return m_dlg->GetDlgItem(id)->GetSafeHwnd(); }
    // Callers pass only button ids: the two configuration selectors and Program PIC.
    void Click(int id) { QTest::mouseClick(qobject_cast<QAbstractButton*>(Control(id)), Qt::LeftButton); }

    // Members are destroyed in reverse order, so the dialog goes before the ports it was given and
    // the ports before this file access they were built on.
    trovik::SystemFileAccess m_files;
    // Rebuilt for each test in init; tests that build their own dialog hand it this one too.
    std::unique_ptr<trovik::PortEnvironment> m_ports;
    std::unique_ptr<CConfigDlg> m_dlg;
};

void DialogLookTest::init() {
    // Built on m_files with the port name "sim"; every dialog in these tests is given the
    // environment before Create.
    m_ports = std::make_unique<trovik::PortEnvironment>(m_files, "sim");
    m_dlg = std::make_unique<CConfigDlg>();
    m_dlg->SetProgrammingPorts(*m_ports);
    QVERIFY(m_dlg->Create());
    // Waiting until the window is active, not merely shown, lets key clicks and focus checks reach
    // it.
    QVERIFY(QTest::qWaitForWindowActive(Window()));
}

void DialogLookTest::cleanup() {
    // A dropped list left open by a failed test would otherwise outlive its dialog.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    m_dlg.reset();
    m_ports.reset();
    // A hook left set would go on answering the message boxes of later tests.
    AfxSetMessageBoxHook(nullptr);
}

void DialogLookTest::groupBoxFramesRunThroughTheirCaptions() {
    // Every control of the template, shown or not, is kept clear of the
    // frames' lines and captions.
    QRegion controls;
    // Every widget carrying an afxControlId, hidden or shown, except the group boxes themselves,
    // added as a rectangle in window coordinates.
    for (QWidget* child : Window()->findChildren<QWidget*>())
        if (child->property("afxControlId").isValid() && qobject_cast<QGroupBox*>(child) == nullptr)
            controls += QRect(child->mapTo(Window(), QPoint(0, 0)), child->size());
    const QRgb background = Window()->palette().color(QPalette::Window).rgb();

    const QList<QGroupBox*> boxes = Window()->findChildren<QGroupBox*>();
    // The main window has three frames; each is checked in turn.
    QCOMPARE(boxes.size(), 3);
    for (QGroupBox* box : boxes) {
        // The box alone, without the controls it holds.
        QPixmap drawn(box->size());
        // DrawWindowBackground without DrawChildren paints only the box's own frame and caption
        // over its background, so no child control can be mistaken for frame pixels.
        box->render(&drawn, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        // RGB32 gives every pixel a fixed layout, so pixel() values compare directly with the
        // palette colour.
        const QImage picture = drawn.toImage().convertToFormat(QImage::Format_RGB32);
        // Only colour counts, alpha masked off: any pixel unlike the window background is painted,
        // frame line and caption text alike.
        auto painted = [&](int x, int y) { return (picture.pixel(x, y) & 0xFFFFFFu) != (background & 0xFFFFFFu); };
        // The top line: the first row painted across most of the box.
        int topLine = -1;
        // The first row with more than half its pixels painted; in a box 200 pixels wide that
        // takes 101.
        for (int y = 0; y < picture.height() && topLine < 0; ++y) {
            int count = 0;
            for (int x = 0; x < picture.width(); ++x) count += painted(x, y) ? 1 : 0;
            if (count > picture.width() / 2) topLine = y;
        }
        const QString name = box->title();
        // The line must sit within one text line's height of the top; -1 means no row qualified.
        QVERIFY2(topLine >= 0 && topLine < box->fontMetrics().height(), qPrintable(name));
        // The caption stands on it, rising above it.
        bool above = false;
        // Any painted pixel above the line is taken as the caption rising over it.
        for (int y = 0; y < topLine && !above; ++y)
            for (int x = 0; x < picture.width() && !above; ++x) above = painted(x, y);
        QVERIFY2(above, qPrintable(name));

        // Every pixel is scanned; the first painted one on a control's rectangle fails with its
        // window coordinates.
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
    // The main window is a QtDialog, whose units turn the template's dialog units into pixels.
    const afx::DialogUnits& units = static_cast<afx::QtDialog*>(Window())->Units();
    const QRect window(Window()->mapToGlobal(QPoint(0, 0)), Window()->size());
    int lists = 0;
    // A drop-down list's cy in the template is its height with the list dropped, as in Win32
    // templates, not the closed box's.
    for (const rs::DialogControl& control : MainTemplate().controls) {
        if (control.kind != rs::ControlKind::DropDownList) continue;
        ++lists;
        // A list is visible only under its own configuration: the second message-bits list needs
        // Configuration 2, every other list Configuration 1.
        Click(control.id == IDC_MESSAGE_BITS2 ? IDC_CONFIGURATION2 : IDC_CONFIGURATION1);
        auto* list = qobject_cast<QComboBox*>(Control(control.id));
        QVERIFY(list->isVisible());
        const int droppedHeight = units.ToPixels(control.x, control.y, control.cx, control.cy).height();

        list->showPopup();
        QWidget* popup = list->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // The closed box in global coordinates, the same space as the popup's frame.
        const QRect closed(list->mapToGlobal(QPoint(0, 0)), list->size());
        const QRect open = popup->frameGeometry();
        const QString name = list->objectName();
        // A list below the closed box, not a menu over it.
        QVERIFY2(open.top() >= closed.bottom(), qPrintable(name));
        // No higher than the template says, inside the window, and, when
        // not every entry fits, using that height and scrolling through the
        // rest.
        const int row = list->view()->sizeHintForRow(0);
        // Whole rows that fit the viewport: a 90-pixel viewport with 20-pixel rows shows 4, so a
        // list of 9 entries scrolls.
        const int rowsShown = list->view()->viewport()->height() / row;
        const bool scrolls = rowsShown < list->count();
        // From the closed box's top to the popup's bottom, the span the template's cy covers.
        const int height = open.bottom() + 1 - closed.top();
        // Never taller than the template allows, and when it scrolls, within one row of it: with
        // 120 allowed and 20-pixel rows, 101 to 120 passes.
        QVERIFY2(height <= droppedHeight && (!scrolls || height > droppedHeight - row),
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(name).arg(height).arg(droppedHeight)));
        QVERIFY2(window.contains(open), qPrintable(name));
        QVERIFY(rowsShown >= 1);
        // The scroll bar shows exactly when not every entry fits.
        QCOMPARE(list->view()->verticalScrollBar()->isVisible(), scrolls);
        list->hidePopup();
        // The next list starts with no popup open.
        QTRY_VERIFY(!popup->isVisible());
    }
    // Exactly three drop-down lists in the template.
    QCOMPARE(lists, 3);
}

void DialogLookTest::droppedListIsWideEnoughForItsEntries() {
    // A USB adapter's entry is far longer than the box.
    m_dlg = std::make_unique<CConfigDlg>();
    m_dlg->SetProgrammingPorts(*m_ports);
    m_dlg->SetPortLister([] {
        trovik::PortListResult listing;
        listing.ok = true;
        listing.ports.push_back({"/dev/ttyUSB0", "", "USB serial adapter", "FT232R USB UART", "ftdi_sio",
                                 {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}});
        return listing;
    });
    QVERIFY(m_dlg->Create());
    auto* ports = qobject_cast<QComboBox*>(Control(IDC_COM_PORT));
    ports->showPopup();
    QAbstractItemView* view = ports->view();
    QTRY_VERIFY(view->window()->isVisible());
    // The eight fixed COM entries plus the one adapter make nine.
    QCOMPARE(ports->count(), 9);
    // The popup grows past the closed box to fit the long entry.
    QVERIFY(view->window()->width() > ports->width());
    // The widest entry fits the viewport, so it is not cut short.
    QVERIFY(view->viewport()->width() >= view->sizeHintForColumn(0));
    // The widened popup stays on screen.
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
        // A control of profile 1, Configuration 2, is swapped for the control of the same field in
        // profile 0 before the lookup; ids with no label give an empty string, which a button
        // replaces with its own text.
        if (const trovik::SettingsField* field = trovik::FieldOfControl(id); field != nullptr && field->profile == 1)
            id = trovik::ControlOf(trovik::FindField(field->id, 0));
        auto it = labels.find(id);
        return it != labels.end() ? it->second : QString();
    };
    std::set<int> focusable;
    // All template controls but static texts and group boxes, across both configurations, shown or
    // hidden.
    for (const rs::DialogControl& control : MainTemplate().controls)
        if (control.kind != rs::ControlKind::Static && control.kind != rs::ControlKind::GroupBox)
            focusable.insert(control.id);
    QCOMPARE(focusable.size(), std::size_t{32});

    // Once with each configuration shown: hidden controls stay in the tree, but only shown ones
    // are checked for their label relation.
    for (int shown : {IDC_CONFIGURATION1, IDC_CONFIGURATION2}) {
        Click(shown);
        std::vector<QAccessibleInterface*> interfaces;
        CollectInterfaces(QAccessible::queryAccessibleInterface(Window()), interfaces);
        std::set<int> announced;
        for (QAccessibleInterface* iface : interfaces) {
            auto* widget = qobject_cast<QWidget*>(iface->object());
            // Only focusable widgets built from the template are checked; labels and frames are
            // skipped.
            if (widget == nullptr || !widget->property("afxControlId").isValid() ||
                widget->focusPolicy() == Qt::NoFocus)
                continue;
            const int id = widget->property("afxControlId").toInt();
            announced.insert(id);
            QString expected = labelOf(id);
            // A button's name is its caption without the mnemonic ampersand, so "&Save" is
            // expected as "Save".
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) expected = button->text().remove(QLatin1Char('&'));
            const QString what = QStringLiteral("control %1").arg(id);
            QVERIFY2(!expected.isEmpty(), qPrintable(what));
            // Lists are named by their entry on some platforms; their label
            // speaks for them there, through its relation.
            if (iface->role() == QAccessible::ComboBox) QCOMPARE(widget->accessibleName(), expected);
            else QCOMPARE(iface->text(QAccessible::Name), expected);
            // The label of the control shown says that it labels it (the
            // group box around a control labels it too).
            if (widget->isVisible() && !labelOf(id).isEmpty()) {
                // Only StaticText relations are counted, as the group box around a control labels
                // it too; exactly one such label must point at the control.
                std::vector<QAccessibleInterface*> texts;
                for (const auto& relation : iface->relations(QAccessible::Label))
                    if (relation.first->role() == QAccessible::StaticText) texts.push_back(relation.first);
                QVERIFY2(texts.size() == 1, qPrintable(what));
                QCOMPARE(texts.front()->text(QAccessible::Name), expected);
            }
        }
        // Each focusable template control is in the tree, hidden or not, and no other control is.
        QCOMPARE(announced, focusable);
    }
}

void DialogLookTest::controlsAreAnnouncedWithTheirGroupUnitAndRange() {
    // What a screen reader over AT-SPI hears of a control: its name, the
    // grouping it lies in (the nearest in its chain of parents), and for an
    // edit box what it takes.
    auto groupOf = [](QAccessibleInterface* iface) {
        // Walks up to the nearest Grouping, stopping at the dialog or window, so a grouping
        // outside the top level is never reported; with none it gives an empty string, as for
        // Program PIC.
        for (QAccessibleInterface* up = iface->parent(); up != nullptr; up = up->parent()) {
            if (up->role() == QAccessible::Grouping) return up->text(QAccessible::Name);
            if (up->role() == QAccessible::Dialog || up->role() == QAccessible::Window) break;
        }
        return QString();
    };
    // An empty group means the control lies in no frame; an empty description means it says
    // nothing of what it takes.
    const struct {
        int id;
        const char* name;
        const char* group;
        const char* description;
    } rows[] = {
        {IDC_CALLSIGN1, "Callsign", "Identification", "up to 6 characters"},
        {IDC_SSID2, "SSID", "Identification", "0 to 15"},
        {IDC_ALT_ICON_TABLE1, "Use Alt Icon Table", "Identification", ""},
        {IDC_AUTO_INTERVAL1, "Delay Between Auto Transmissions", "Timing Parameters",
         "seconds, 10 to 2550, rounded to the nearest 10"},
        {IDC_QUIET_TIME2, "Quiet Time: (Secs)", "Timing Parameters", "seconds, 0 to 255"},
        {IDC_BEACON_EVERY1, "Beacon Every", "Beacon and Message", "transmissions, 1 to 255"},
        {IDC_MESSAGE_BITS1, "Message Bits:", "Beacon and Message", ""},
        {IDC_AUTO_TXDELAY, "Auto TXDelay (ms.):", "", "milliseconds, 35 to 1700, stored in steps of about 6.7 ms"},
        {IDC_CONFIGURATION2, "Configuration 2", "", ""},
        {IDOK, "Program PIC", "", ""},
    };
    for (const auto& row : rows) {
        QWidget* widget = Control(row.id);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        const QString what = QStringLiteral("control %1").arg(row.id);
        QVERIFY2(iface != nullptr, qPrintable(what));
        // A list is judged by its accessible name, not by its entry, as above.
        const QString name = iface->role() == QAccessible::ComboBox ? widget->accessibleName() : iface->text(QAccessible::Name);
        QCOMPARE(name, QString::fromUtf8(row.name));
        QCOMPARE(groupOf(iface), QString::fromUtf8(row.group));
        // Edit boxes describe the unit and range they take; buttons and lists describe nothing.
        QCOMPARE(iface->text(QAccessible::Description), QString::fromUtf8(row.description));
    }
    // Every edit box says what it takes.
    for (const rs::DialogControl& control : MainTemplate().controls)
        if (control.kind == rs::ControlKind::Edit)
            QVERIFY2(!QAccessible::queryAccessibleInterface(Control(control.id))->text(QAccessible::Description).isEmpty(),
                     qPrintable(QStringLiteral("control %1").arg(control.id)));
}

void DialogLookTest::messageBoxReadsLikeTheDialog() {
    const QString text = QStringLiteral("Please enter an integer between 0 and 255.");
    bool seen = false;
    CheckModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        seen = true;
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr && label->text() == text);
        // The box's text uses the dialog's font, not the platform's default.
        QVERIFY(SameFont(label->font(), Window()->font()));
        // Buttons carry text only, no icons.
        for (QAbstractButton* button : box->buttons()) QVERIFY(button->icon().isNull());
        QVERIFY(BecomesCentredOver(box, Window()));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        // The AlertMessage role makes screen readers read the box as an alert, with its text as
        // the Value.
        QCOMPARE(iface->role(), QAccessible::AlertMessage);
        QCOMPARE(iface->text(QAccessible::Value), text);
    });
    // Blocks until CheckModal closes the box; `seen` shows that the check ran at all.
    AfxMessageBox(text.toStdString());
    QVERIFY(seen);
}

void DialogLookTest::aLongMessageFitsTheScreen() {
    // The notes of a read: two dozen paragraphs, far taller than a screen
    // on their own.
    std::string text = "The chip was read into the window. Nothing was written to the chip.";
    // Twenty-four paragraphs after the first line; the last, i = 23, names address 0x2000 + 23 =
    // 8215, which must turn up in the detailed text.
    for (int i = 0; i < 24; ++i)
        text += "\n\nThe word at address " + std::to_string(0x2000 + i) +
                " holds a value the window has no box for; it is kept as it was and written back unchanged.";
    bool seen = false;
    CheckModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        seen = true;
        const QRect screen = box->screen()->availableGeometry();
        QTRY_VERIFY(box->frameGeometry().height() <= screen.height());
        // The main text keeps the first line, while the later paragraphs, the last address among
        // them, are in the details.
        QVERIFY(box->text().startsWith(QStringLiteral("The chip was read")));
        QVERIFY(box->detailedText().contains(QStringLiteral("address 8215")));
        // Shown, the details scroll within the box.
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
        // Clicking the ActionRole button, the show-details toggle, brings out the text edit
        // holding the details.
        auto* details = box->findChild<QTextEdit*>();
        QVERIFY(details != nullptr);
        QTRY_VERIFY(details->isVisible());
        // Even with the details out, the box fits the screen's height.
        QTRY_VERIFY(box->frameGeometry().height() <= screen.height());
        // The OK button's corner stays on screen, so the box can always be dismissed.
        QVERIFY(screen.contains(box->button(QMessageBox::Ok)->mapToGlobal(QPoint(0, 0))));
    });
    AfxMessageBox(text);
    QVERIFY(seen);
}

void DialogLookTest::openListsSettingsFilesAndImages() {
    QTemporaryDir folder;
    // The files the dialog must list, in sorted order; notes.txt, created below, must not appear.
    const QStringList listed = {QStringLiteral("OUTPUT.HEX"), QStringLiteral("TROVIK-BACKUP-20261213-101010.HEX"),
                                QStringLiteral("read.hex"), QStringLiteral("trovik.toml")};
    // Empty files are enough, as only names are listed.
    for (const QString& name : listed + QStringList{QStringLiteral("notes.txt")}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    bool seen = false;
    CheckModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        seen = true;
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Settings and images (*.toml *.HEX *.hex)"));
        // The folder is chosen inside the check, as the dialog opens elsewhere.
        dialog->setDirectory(folder.path());
        // "listView" is the list inside Qt's own file dialog, not a native one.
        auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QVERIFY(view != nullptr);
        auto shown = [view] {
            QStringList names;
            // Names of the rows under the shown folder, sorted so the order of the view does not
            // matter.
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                names << view->model()->index(row, 0, view->rootIndex()).data().toString();
            names.sort();
            return names;
        };
        // The file system model fills in the background, so the comparison is retried until it
        // matches or times out.
        QTRY_COMPARE(shown(), listed);
    });
    m_dlg->SendSysCommand(IDM_OPEN);
    QVERIFY(seen);
}

void DialogLookTest::progressBoxIsAnnouncedByItsTextAndValue() {
    const QString line = QStringLiteral("Programming word 8 of 1024; 7 written so far.");
    // Atomic, as the work function's wait loop reads it while the timer sets it.
    std::atomic<bool> checked{false};
    // Polls every 10 ms for a visible top-level window whose progressText label shows `line`; the
    // checks run once, on the first match.
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* text = top->findChild<QLabel*>(QStringLiteral("progressText"));
            if (text == nullptr || !top->isVisible() || text->text() != line || checked) continue;
            // Set before the checks, so a failing QCOMPARE, which returns only from the lambda,
            // still ends the wait below.
            checked = true;
            watch.stop();
            auto* bar = top->findChild<QProgressBar*>();
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
            QCOMPARE(iface->text(QAccessible::Name), line);
            QVERIFY(iface->valueInterface() != nullptr);
            // The value is the 7 passed to SetProgress along with the line.
            QCOMPARE(iface->valueInterface()->currentValue().toInt(), 7);
            QVERIFY(SameFont(text->font(), Window()->font()));
            QVERIFY(BecomesCentredOver(top, Window()));
        }
    });
    watch.start();
    // A run of 1024 steps with its opening line; the dialog owns the progress box.
    AfxRunWithProgress("trovik", "Entering program mode on COM1...", 1024, [&](CProgressSink& sink) {
        // Sets value 7 with the line, then waits up to ten seconds for the timer's check; a box
        // never seen ends the wait and fails on `checked`.
        sink.SetProgress(7, line.toStdString());
        const auto start = std::chrono::steady_clock::now();
        while (!checked && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }, m_dlg.get());
    QVERIFY(checked);
}

void DialogLookTest::helpStandsOverTheDialogAndKeepsItsIndents() {
    bool seen = false;
    CheckModal([&](QWidget* help) {
        seen = true;
        // The help is found by the object name of its text view.
        auto* view = help->findChild<QTextEdit*>(QStringLiteral("helpText"));
        QVERIFY(view != nullptr);
        QVERIFY(SameFont(view->font(), Window()->font()));
        QVERIFY(BecomesCentredOver(help, Window()));
        for (QPushButton* button : help->findChildren<QPushButton*>()) QVERIFY(button->icon().isNull());
        // The help opens scrolled to its top.
        QCOMPARE(view->verticalScrollBar()->value(), 0);

        // Where each line of the help starts, line by line as it is laid out.
        auto starts = [view](const QTextBlock& block) {
            std::vector<qreal> out;
            const QTextLayout* layout = block.layout();
            // A line starts at the block's x plus the line's own offset, so block margins and line
            // indents both count.
            for (int i = 0; i < layout->lineCount(); ++i) out.push_back(layout->position().x() + layout->lineAt(i).x());
            return out;
        };
        const QTextDocument* document = view->document();
        // Lets the layout settle before lines are measured.
        QApplication::processEvents();
        // As wide as its widest line, unless the screen is narrower.
        const bool asWideAsTheScreen = help->frameGeometry().width() >= help->screen()->availableGeometry().width() - 2;
        qreal heading = -1;
        qreal item = -1;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // Each block is one line, as the window grew to fit its widest line.
            if (!asWideAsTheScreen) QVERIFY2(block.layout()->lineCount() <= 1, qPrintable(block.text()));
            // The "Files" heading's start, against which an item under it is checked.
            if (block.text() == QLatin1String("Files")) heading = starts(block).front();
            // The "Template: " item under it must start further in.
            if (block.text().startsWith(QLatin1String("Template: "))) item = starts(block).front();
        }
        QVERIFY(heading >= 0 && item > heading);

        // Narrowed, long lines wrap under their own start.
        help->resize(help->width() / 3, help->height());
        // Lays the help out again at a third of its width.
        QApplication::processEvents();
        bool wrapped = false;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const std::vector<qreal> lines = starts(block);
            // Every wrapped line starts where its block's first line does, hanging under its own
            // start.
            for (qreal x : lines) QCOMPARE(x, lines.front());
            wrapped = wrapped || lines.size() > 1;
            // Narrowing leaves the item's indent where it was.
            if (block.text().startsWith(QLatin1String("Template: "))) QCOMPARE(lines.front(), item);
        }
        // At least one block must wrap, or the narrowing checked nothing.
        QVERIFY(wrapped);
    });
    // F1 in the icon-number box opens the help over the dialog.
    QTest::keyClick(Control(IDC_ICON_CODE1), Qt::Key_F1);
    QVERIFY(seen);
}

void DialogLookTest::mainWindowStandsAloneAndAboutBoxOverIt() {
    // The program's own window belongs to no other: window managers give it
    // a taskbar button of its own.
    QCOMPARE(Window()->windowType(), Qt::Window);
    // The handle is checked first, as the next line reads through it.
    QVERIFY(Window()->windowHandle() != nullptr);
    // No transient parent: the window stands alone.
    QCOMPARE(Window()->windowHandle()->transientParent(), nullptr);
    QVERIFY(!Window()->windowIcon().isNull());

    // The about box is expected to be transient for this window; the pointer is cleared after the
    // run, so nothing keeps it once cleanup destroys the dialog.
    theApp.m_pMainWnd = m_dlg.get();
    bool seen = false;
    CheckModal([&](QWidget* about) {
        seen = true;
        QCOMPARE(about->windowTitle(), QStringLiteral("About Trovik"));
        QCOMPARE(about->windowType(), Qt::Dialog);
        QCOMPARE(about->windowHandle()->transientParent(), Window()->windowHandle());
        QVERIFY(BecomesCentredOver(about, Window()));
    });
    m_dlg->SendSysCommand(IDM_ABOUTBOX);
    theApp.m_pMainWnd = nullptr;
    QVERIFY(seen);
}

namespace {

// A machine with a built-in port (COM1), one beyond COM8, and a USB adapter.
trovik::PortListResult FakeMachine(bool withSecondAdapter) {
    trovik::PortListResult listing;
    listing.ok = true;
    // ttyS0 carries the COM name COM1, so it is folded into the fixed COM1 entry; ttyS9, with
    // none, gets an entry of its own.
    listing.ports.push_back({"/dev/ttyS0", "COM1", "built-in serial port", "built-in serial port", "", {}});
    listing.ports.push_back({"/dev/ttyS9", "", "built-in serial port", "built-in serial port", "", {}});
    // Added only once the flag is set, modelling an adapter plugged in later.
    if (withSecondAdapter)
        listing.ports.push_back({"/dev/ttyACM0", "", "USB serial adapter", "CDC Serial", "cdc_acm", {}});
    listing.ports.push_back({"/dev/ttyUSB0", "", "USB serial adapter", "FT232R USB UART", "ftdi_sio",
                             {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}});
    return listing;
}

QStringList Entries(QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    return entries;
}

}  // namespace

void DialogLookTest::portListReachesEveryPortOfTheMachine() {
    QTemporaryDir folder;
    const QString here = QDir::currentPath();
    QDir::setCurrent(folder.path());
    // Program PIC below needs the template in the current folder.
    QVERIFY(QFile::copy(QStringLiteral(TROVIK_SOURCE_DIR "/examples/TROVIK.HEX"), QStringLiteral("TROVIK.HEX")));
    std::vector<std::string> messages;
    // Records each message box's text and answers IDOK, so no box blocks the run; the last one is
    // shown if the settings file cannot be read.
    AfxSetMessageBoxHook([&messages](const std::string& text, UINT) {
        messages.push_back(text);
        return IDOK;
    });
    // Captured by reference, so flipping it changes the next listing the dialog asks for.
    bool second = false;
    m_dlg = std::make_unique<CConfigDlg>();
    m_dlg->SetProgrammingPorts(*m_ports);
    m_dlg->SetPortLister([&second] { return FakeMachine(second); });
    QVERIFY(m_dlg->Create());
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    auto* list = qobject_cast<QComboBox*>(Control(IDC_COM_PORT));
    // The device's base name, a dash, its product and its by-id name without the folder.
    const QString adapter = QStringLiteral("ttyUSB0 \u2014 FT232R USB UART (by-id: usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0)");
    // COM1 to COM8 are always offered; ttyS0 appears only as COM1, the others after them in
    // listing order.
    QCOMPARE(Entries(list), (QStringList{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                         QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM6"),
                                         QStringLiteral("COM7"), QStringLiteral("COM8"),
                                         QStringLiteral("ttyS9 \u2014 built-in serial port"), adapter}));
    // The tooltip gives the by-id path in full.
    QVERIFY(list->itemData(9, Qt::ToolTipRole).toString().contains(QStringLiteral("/dev/serial/by-id/")));

    // An adapter plugged in later appears when the list drops down; the
    // chosen one stays chosen.
    list->setCurrentIndex(9);
    // The next listing adds ttyACM0.
    second = true;
    // Dropping the list down lists the ports again.
    list->showPopup();
    list->hidePopup();
    // Ten entries before plus ttyACM0 make eleven.
    QCOMPARE(list->count(), 11);
    QCOMPARE(list->currentText(), adapter);

    // Program PIC opens the adapter by its stable name, and Save Settings
    // names it in the file.
    Click(IDOK);
    // The run opened the adapter by its by-id name, not by /dev/ttyUSB0.
    QCOMPARE(m_ports->LastPortAsked(), std::string("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    QTRY_VERIFY(Window()->isActiveWindow());  // the window has the keys again after the run
    // The save dialog is answered with "saved.toml", a name relative to the temporary folder.
    CFileDialog::SetHook([](BOOL, const std::string&) { return std::optional<std::string>("saved.toml"); });
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    // Cleared so no later save is answered by this hook.
    CFileDialog::SetHook(nullptr);
    trovik::SystemFileAccess files;
    const auto saved = trovik::ReadSettingsFile(files, "saved.toml");
    // On failure, shows the read error with the last message box text.
    QVERIFY2(saved.settings, (saved.error + " / " + (messages.empty() ? "" : messages.back())).c_str());
    // The saved port is the same stable name the run used.
    QCOMPARE(saved.settings->port, m_ports->LastPortAsked());
    m_dlg.reset();
    // Restores the starting folder before the temporary one is removed at the end of the scope.
    QDir::setCurrent(here);
}

void DialogLookTest::portListOffersAnFt232rsFastModeAndProgressSaysTimeLeft() {
    trovik::SerialPortInfo ft232r{"/dev/ttyUSB0", "", "USB serial adapter", "FT232R USB UART", "ftdi_sio",
                                  {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}};
    // usbId and usbRelease decide whether the fast entry is offered: the same port with release
    // "0400" gets none.
    ft232r.usbId = "0403:6001";
    ft232r.serialNumber = "A50285BI";
    ft232r.usbRelease = "0600";
    trovik::SerialPortInfo older = ft232r;  // an FT232BM has no synchronous bit-bang mode
    older.device = "/dev/ttyUSB1";
    // With no stable names, the older adapter's entry falls back to its device path.
    older.stableNames.clear();
    older.usbRelease = "0400";
    trovik::PortListResult listing;
    listing.ok = true;
    listing.ports = {ft232r, older};
    // Three entries: the FT232R by its stable name, its fast mode, and the older adapter.
    const std::vector<PortListEntry> entries = OtherPortEntries(listing);
    QCOMPARE(entries.size(), std::size_t{3});
    QCOMPARE(entries[0].port, ft232r.stableNames[0]);
    // The fast entry is named by "ftdi:" and the adapter's serial number.
    QCOMPARE(entries[1].port, std::string("ftdi:A50285BI"));
    QCOMPARE(entries[1].label, std::string("ttyUSB0 \u2014 fast bit-bang mode, untried (ftdi:A50285BI)"));
    QVERIFY(entries[1].device.find("synchronous bit-bang") != std::string::npos);
    QCOMPARE(entries[2].port, std::string("/dev/ttyUSB1"));

    // Index 11 reads as word 12, and 380 s left reads as 6 min 20 s, "6:20".
    QCOMPARE(ProgressText("Programming", {11, 1024, 3, std::chrono::seconds(380)}),
             std::string("Programming word 12 of 1024; 3 written so far; about 6:20 left."));
    // With no time estimate and nothing written, the line stops after the word count.
    QCOMPARE(ProgressText("Reading", {1023, 1024, 0, std::nullopt}), std::string("Reading word 1024 of 1024."));
}

// QTEST_MAIN creates the QApplication the widgets here need, then runs every slot between init and
// cleanup.
QTEST_MAIN(DialogLookTest)
#include "window_qt_test.moc"
