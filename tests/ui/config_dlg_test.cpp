// The window, driven by keys and clicks on the offscreen platform.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <map>
#include <memory>

#include "framework/afxprogress.h"
#include "framework/afxwin.h"
#include "framework/dialog_model.h"
#include "actions/export_job.h"
#include "platform/file_access.h"
#include "programmer/programming_run.h"
#include "image/image_words.h"
#include "resources/resource.h"
#include "resources/resource_data.h"
#include "resources/setting_controls.h"
#include "settings/settings_fields.h"
#include "settings_file/settings_file.h"
#include "sim/simulated_chip.h"
#include "ui/config_app.h"
#include "ui/config_dlg.h"
#include "ui/programming_ports.h"

#include "modal_watch.h"

namespace {

// Path set at build time through TROVIK_SOURCE_DIR; init copies it into each slot's own folder as
// TROVIK.HEX, and the export comparisons read it as the unchanged starting image.
const QString kSampleTemplate = QStringLiteral(TROVIK_SOURCE_DIR "/examples/TROVIK.HEX");

// A file that cannot be opened reads as an empty array, so a missing output shows up as a failed
// comparison against real contents rather than as an error.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// QtTest runs each private slot in declaration order between init and cleanup, so every slot
// starts with a new dialog, a new temporary folder as the current directory, and message boxes
// caught into m_messages instead of shown.
class ConfigDlgTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void templateAgreesWithFieldTable();
    void openingState();
    void switchingKeepsTypedValues();
    void keyboardFilters_data();
    void keyboardFilters();
    void wrongValueInHiddenConfiguration();
    void onlyFirstWrongFieldReported();
    void messageBoxThenFocus();
    void enterStartsProgramPic_data();
    void enterStartsProgramPic();
    void createHexFileMatchesCli();
    void createHexFileProblems();
    void closingEndsProgram_data();
    void closingEndsProgram();
    void aboutBoxOpensAndCloses();
    void f1ShowsHelp();
    void programPicKeepsABackup();
    void closingDuringARunStopsItFirst();
    void portListReachesEveryPortOfTheMachine();
    void portListOffersAnFt232rsFastModeAndProgressSaysTimeLeft();
    void readPicShowsWhatTheChipHolds();
    void openAndSaveGoThroughTheCommandLinesFiles();
    void signalEndsTheIdleProgram();
    // Last: once a signal has ended the program, no modal loop runs again.
    void signalStopsTheWorkThenEndsTheProgram();

private:
    // Resource ids map to Qt widgets through the same GetDlgItem call the dialog code uses; Edit
    // and Button give nullptr when the control is of another kind, as qobject_cast does.
    QWidget* Control(int id) const { return m_dlg->GetDlgItem(id)->GetSafeHwnd(); }
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }
    QAbstractButton* Button(int id) const { return qobject_cast<QAbstractButton*>(Control(id)); }
    // Clicks into the box, selects its text and types over it.
    void TypeInto(int id, const QString& text) {
        // Clicking first gives the box the focus as a user would, so the dialog's own focus
        // handling runs; Ctrl+A then Delete empties it before typing.
        QLineEdit* edit = Edit(id);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        for (QChar c : text) {
            // ASCII goes through keyClick; anything else is sent with its own text, so a box's
            // filter sees the real character, as with the é that the capitals row expects back as
            // É.
            if (c.unicode() < 0x80) QTest::keyClick(edit, c.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        }
    }
    void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }

    // Owns the slot's folder; cleanup drops it only after the current directory has been moved
    // back out of it.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_previousFolder;
    // The real file system, used by the port environment and by the slots' own image reads and
    // exports.
    trovik::SystemFileAccess m_files;
    std::unique_ptr<trovik::PortEnvironment> m_ports;
    std::unique_ptr<CConfigDlg> m_dlg;
    // Each text the message box hook received, in order; the hook answers IDOK, so the code under
    // test goes on as if OK had been pressed.
    std::vector<std::string> m_messages;
};

void ConfigDlgTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QFile::copy(kSampleTemplate, m_folder->filePath(QStringLiteral("TROVIK.HEX"))));
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder->path());

    m_messages.clear();
    AfxSetMessageBoxHook([this](const std::string& text, UINT) {
        m_messages.push_back(text);
        return IDOK;
    });
    // The plain "sim" spec gives a simulated chip; slots that need another kind of chip build
    // their own PortEnvironment from a "sim:" spec and hand that to the dialog instead.
    m_ports = std::make_unique<trovik::PortEnvironment>(m_files, "sim");
    m_dlg = std::make_unique<CConfigDlg>();
    m_dlg->SetProgrammingPorts(*m_ports);
    // Key events and focus checks need the window active, so each slot starts only once it is.
    QVERIFY(m_dlg->Create());
    QVERIFY(QTest::qWaitForWindowActive(m_dlg->GetSafeHwnd()));
}

void ConfigDlgTest::cleanup() {
    // Undone in the reverse order of init: the dialog goes before the port environment it was
    // given, and the folder is removed only after the current directory leaves it.
    m_dlg.reset();
    m_ports.reset();
    AfxSetMessageBoxHook(nullptr);
    QDir::setCurrent(m_previousFolder);
    m_folder.reset();
}

// The field table and the dialog template must agree: 53 controls in all, a control for each
// settings field, and edit styles that match each field's kind.
void ConfigDlgTest::templateAgreesWithFieldTable() {
    namespace rs = trovik::resources;
    const rs::DialogTemplate* dialogTemplate = rs::FindDialogTemplate(IDD_TROVIK_DIALOG);
    QCOMPARE(dialogTemplate->controls.size(), std::size_t{53});
    for (const trovik::SettingsField& field : trovik::kSettingsFields) {
        const rs::DialogControl* control = nullptr;
        for (const rs::DialogControl& c : dialogTemplate->controls)
            if (c.id == trovik::ControlOf(field)) control = &c;
        QVERIFY2(control != nullptr, qPrintable(QString::number(trovik::ControlOf(field))));
        // Int and Byte fields need digits-only edits and text fields must not have that style; the
        // upper-case style follows the field's own flag.
        const bool number = field.kind == trovik::FieldKind::Int || field.kind == trovik::FieldKind::Byte;
        if (number || field.kind == trovik::FieldKind::Text) {
            QCOMPARE(control->kind, rs::ControlKind::Edit);
            QCOMPARE((control->style & rs::kDigitsOnly) != 0, number);
            QCOMPARE((control->style & rs::kUpperCase) != 0, field.upperCase);
        }
        // Configuration 2's controls start hidden, everything else shown.
        QCOMPARE((control->style & rs::kVisible) != 0, field.profile != 1);
    }
    // The lists' entries are the settings' own, in index order.
    std::map<int, std::vector<std::string>> lists;
    // Init entries are grouped by control in the order they appear, which is the order each list
    // shows them.
    for (const rs::DialogInitEntry& entry : rs::FindDialogInit(IDD_TROVIK_DIALOG))
        lists[entry.controlId].emplace_back(entry.text);
    const std::vector<std::string> messages(trovik::kMessageListEntries.begin(), trovik::kMessageListEntries.end());
    QCOMPARE(lists[IDC_MESSAGE_BITS1], messages);
    QCOMPARE(lists[IDC_MESSAGE_BITS2], messages);
    // The port list holds one entry per COM name, each the name ComPortName gives for its index.
    QCOMPARE(lists[IDC_COM_PORT].size(), std::size_t{trovik::kComPortCount});
    for (int i = 0; i < trovik::kComPortCount; ++i)
        QCOMPARE(lists[IDC_COM_PORT][static_cast<std::size_t>(i)], trovik::ComPortName(i));
}

void ConfigDlgTest::openingState() {
    QWidget* window = m_dlg->GetSafeHwnd();
    QCOMPARE(window->windowTitle(), QStringLiteral("Trovik  APRS Configuration"));
    QVERIFY(Button(IDC_CONFIGURATION1)->isChecked());
    QVERIFY(!Button(IDC_CONFIGURATION2)->isChecked());

    // Configuration 1 shown with its defaults; Configuration 2 hidden, but
    // already holding its own.
    const struct {
        int id1, id2;
        const char *text1, *text2;
    } boxes[] = {
        {IDC_CALLSIGN1, IDC_CALLSIGN2, "MYCALL", "MYCALL"},
        {IDC_SSID1, IDC_SSID2, "0", "1"},
        {IDC_AUTO_INTERVAL1, IDC_AUTO_INTERVAL2, "180", "150"},
        {IDC_MANUAL_INTERVAL1, IDC_MANUAL_INTERVAL2, "180", "150"},
        {IDC_BEACON_TEXT1, IDC_BEACON_TEXT2, "Configuration 1 Beacon Text", "Configuration 2 Beacon Text"},
        {IDC_PATH1, IDC_PATH2, "RELAY,WIDE,WIDE", "RELAY,WIDE,WIDE"},
    };
    for (const auto& box : boxes) {
        QVERIFY(Edit(box.id1)->isVisible());
        QVERIFY(!Edit(box.id2)->isVisible());
        QCOMPARE(Edit(box.id1)->text(), QString::fromLatin1(box.text1));
        QCOMPARE(Edit(box.id2)->text(), QString::fromLatin1(box.text2));
    }
    QVERIFY(!qobject_cast<QCheckBox*>(Control(IDC_ALT_ICON_TABLE1))->isChecked());
    QCOMPARE(qobject_cast<QComboBox*>(Control(IDC_MESSAGE_BITS1))->currentText(), QStringLiteral("Off Duty"));
    QCOMPARE(qobject_cast<QComboBox*>(Control(IDC_MESSAGE_BITS2))->currentText(), QStringLiteral("Off Duty"));
    auto* ports = qobject_cast<QComboBox*>(Control(IDC_COM_PORT));
    QCOMPARE(ports->count(), 8);
    QCOMPARE(ports->currentText(), QStringLiteral("COM1"));
    // The tooltip names the simulated chip because this slot's ports come from the "sim" spec.
    QVERIFY(ports->toolTip().contains(QStringLiteral("simulated chip")));
    // Every setting's control is found by its key.
    for (const trovik::SettingsField& field : trovik::kSettingsFields)
        QCOMPARE(window->findChild<QWidget*>(QString::fromStdString(trovik::QualifiedKey(field))), Control(trovik::ControlOf(field)));

    // The focus starts on the first tab stop, and Tab walks the visible tab
    // stops in template order, past the radio buttons and around again.
    std::vector<QWidget*> tabStops;
    // Tab stops are collected from the template itself, so a control added there changes the
    // expected walk without touching this slot.
    const auto* dialogTemplate = trovik::resources::FindDialogTemplate(IDD_TROVIK_DIALOG);
    for (const auto& control : dialogTemplate->controls)
        if ((control.style & trovik::resources::kTabStop) && (control.style & trovik::resources::kVisible))
            tabStops.push_back(Control(control.id));
    // Eighteen stops; the loop presses Tab once per stop and expects stop i modulo the count, so
    // the last press, i = 18, must land back on stop 0, where the focus began with the icon code's
    // "3E" selected.
    QCOMPARE(tabStops.size(), std::size_t{18});
    QCOMPARE(QApplication::focusWidget(), Control(IDC_ICON_CODE1));
    QCOMPARE(Edit(IDC_ICON_CODE1)->selectedText(), QStringLiteral("3E"));
    for (std::size_t i = 1; i <= tabStops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tabStops[i % tabStops.size()]);
    }
}

void ConfigDlgTest::switchingKeepsTypedValues() {
    // Switching configurations must keep what was typed in both and raise no message, unlike the
    // export paths, which check every box.
    TypeInto(IDC_CALLSIGN1, QStringLiteral("AB1CD"));
    Click(IDC_CONFIGURATION2);
    QVERIFY(Button(IDC_CONFIGURATION2)->isChecked());
    QVERIFY(!Edit(IDC_CALLSIGN1)->isVisible());
    QVERIFY(Edit(IDC_CALLSIGN2)->isVisible());
    QVERIFY(Control(IDC_MESSAGE_BITS2)->isVisible() && !Control(IDC_MESSAGE_BITS1)->isVisible());
    TypeInto(IDC_CALLSIGN2, QStringLiteral("XY2Z"));
    TypeInto(IDC_SSID2, QStringLiteral("7"));

    Click(IDC_CONFIGURATION1);
    Click(IDC_CONFIGURATION1);  // the checked one again changes nothing
    QVERIFY(Edit(IDC_CALLSIGN1)->isVisible() && !Edit(IDC_CALLSIGN2)->isVisible());
    QCOMPARE(Edit(IDC_CALLSIGN1)->text(), QStringLiteral("AB1CD"));
    QCOMPARE(Edit(IDC_CALLSIGN2)->text(), QStringLiteral("XY2Z"));
    QCOMPARE(Edit(IDC_SSID2)->text(), QStringLiteral("7"));
    QVERIFY(m_messages.empty());
}

void ConfigDlgTest::keyboardFilters_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The digits-only filter drops letters, the dash and the space: "1a-2 " shows as "12".
    QTest::newRow("digits only") << IDC_SSID1 << QStringLiteral("1a-2 ") << QStringLiteral("12");
    QTest::newRow("shared digits only") << IDC_AUTO_TXDELAY << QStringLiteral("x300") << QStringLiteral("300");
    QTest::newRow("capitals") << IDC_PATH1 << QStringLiteral("wide1-1,éa") << QStringLiteral("WIDE1-1,ÉA");
    // The limit rows cut at each box's length: 6 for a callsign, 27 for a path, 50 for beacon text
    // and two characters for the icon code.
    QTest::newRow("callsign limit") << IDC_CALLSIGN1 << QStringLiteral("abcdefgh") << QStringLiteral("ABCDEF");
    QTest::newRow("path limit") << IDC_PATH1 << QString(30, QLatin1Char('w')) << QString(27, QLatin1Char('W'));
    QTest::newRow("beacon text keeps case, limit") << IDC_BEACON_TEXT1 << QString(55, QLatin1Char('b'))
                                                   << QString(50, QLatin1Char('b'));
    QTest::newRow("icon number limit") << IDC_ICON_CODE1 << QStringLiteral("5fx") << QStringLiteral("5f");
}

void ConfigDlgTest::keyboardFilters() {
    QFETCH(int, id);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TypeInto(id, typed);
    QCOMPARE(Edit(id)->text(), shown);
}

// Validation covers both configurations, so a wrong SSID typed into Configuration 2 stops the
// export even while Configuration 1 is on screen, and no OUTPUT.HEX is written.
void ConfigDlgTest::wrongValueInHiddenConfiguration() {
    Click(IDC_CONFIGURATION2);
    TypeInto(IDC_SSID2, QStringLiteral("16"));
    Click(IDC_CONFIGURATION1);

    Click(IDC_CREATE_HEX_FILE);
    QCOMPARE(m_messages, std::vector<std::string>{"Please enter an integer between 0 and 15."});
    QVERIFY(!QFile::exists(QStringLiteral("OUTPUT.HEX")));
    // Configuration 1 stays in view; the wrong box takes the focus, its
    // text selected, as soon as its configuration is shown.
    QVERIFY(Edit(IDC_CALLSIGN1)->isVisible());
    QVERIFY(!Edit(IDC_SSID2)->isVisible());
    Click(IDC_CONFIGURATION2);
    QCOMPARE(QApplication::focusWidget(), Control(IDC_SSID2));
    QCOMPARE(Edit(IDC_SSID2)->selectedText(), QStringLiteral("16"));
}

// Three wrong boxes, three clicks: each click reports only the first remaining wrong box, in the
// order TX delay, SSID 1, SSID 2, although they were typed in another order.
void ConfigDlgTest::onlyFirstWrongFieldReported() {
    TypeInto(IDC_SSID1, QStringLiteral("16"));
    Click(IDC_CONFIGURATION2);
    TypeInto(IDC_SSID2, QStringLiteral("300"));
    Click(IDC_CONFIGURATION1);
    TypeInto(IDC_AUTO_TXDELAY, QStringLiteral("34"));

    // Step by step in reading order: the TX delay, then each SSID.
    const struct {
        const char* message;
        int focus;
        const char* fix;
    } rounds[] = {
        {"Please enter an integer between 35 and 1700.", IDC_AUTO_TXDELAY, "35"},
        {"Please enter an integer between 0 and 15.", IDC_SSID1, "15"},
        {"Please enter an integer between 0 and 255.", IDC_SSID2, "0"},
    };
    for (const auto& round : rounds) {
        m_messages.clear();
        Click(IDC_CREATE_HEX_FILE);
        QCOMPARE(m_messages, std::vector<std::string>{round.message});
        // The second SSID's box can take the focus only once Configuration 2 is shown, so that
        // configuration is shown before the focus check.
        if (round.focus == IDC_SSID2) Click(IDC_CONFIGURATION2);
        QCOMPARE(QApplication::focusWidget(), Control(round.focus));
        // The whole text is selected, so typing the corrected value replaces it: "34" becomes
        // "35", not "3435".
        QCOMPARE(Edit(round.focus)->selectedText(), Edit(round.focus)->text());
        QTest::keyClicks(Edit(round.focus), QString::fromLatin1(round.fix));
    }
    m_messages.clear();
    // With every box corrected, the same click now saves OUTPUT.HEX.
    Click(IDC_CREATE_HEX_FILE);
    QCOMPARE(m_messages, std::vector<std::string>{"Hex file saved as OUTPUT.HEX."});
}

void ConfigDlgTest::messageBoxThenFocus() {
    // Without the hook a real QMessageBox opens modally; the WhenModalAppears callback checks its
    // title, text, icon and single button, then closes it with Return while the dialog is still
    // waiting on it.
    AfxSetMessageBoxHook(nullptr);
    TypeInto(IDC_QUIET_TIME1, QStringLiteral("256"));
    // The focus is moved to the callsign first, so finding it back on the quiet time box later
    // shows that the dialog moved it there.
    QTest::mouseClick(Edit(IDC_CALLSIGN1), Qt::LeftButton);

    bool seen = false;
    WhenModalAppears([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        seen = true;
        QCOMPARE(box->windowTitle(), QString::fromStdString(AfxGetAppName()));
        QCOMPARE(box->text(), QStringLiteral("Please enter an integer between 0 and 255."));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().front()->text().remove(QLatin1Char('&')), QStringLiteral("OK"));
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Return in an edit box starts Program PIC, which first checks the boxes and meets the quiet
    // time of 256.
    QTest::keyClick(Edit(IDC_CALLSIGN1), Qt::Key_Return);
    QVERIFY(seen);
    // QTRY_COMPARE keeps polling, as the focus may come back only after the message box's own
    // event handling has finished.
    QTRY_COMPARE(QApplication::focusWidget(), Control(IDC_QUIET_TIME1));
    QCOMPARE(Edit(IDC_QUIET_TIME1)->selectedText(), QStringLiteral("256"));
}

// Each row names a simulated chip spec and the start of the message expected; an empty message
// means the port refuses the spec and only the port's own wording can come back.
void ConfigDlgTest::enterStartsProgramPic_data() {
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("message");
    QTest::newRow("programmed") << QStringLiteral("sim") << QStringLiteral("Pic Programmed Successfully");
    QTest::newRow("a word that will not take") << QStringLiteral("sim:fail-at=40") << QStringLiteral("Verify Failed");
    QTest::newRow("no chip") << QStringLiteral("sim:absent") << QStringLiteral("No chip answered on COM1");
    QTest::newRow("port that cannot be opened") << QStringLiteral("sim:no-such-option") << QString();
}

void ConfigDlgTest::enterStartsProgramPic() {
    QFETCH(QString, chip);
    QFETCH(QString, message);
    // A local environment replaces m_ports for this row, so LastPortAsked and Chip report only
    // this run.
    trovik::PortEnvironment ports(m_files, chip.toStdString());
    m_dlg->SetProgrammingPorts(ports);
    TypeInto(IDC_CALLSIGN1, QStringLiteral("n0call"));

    QTest::keyClick(Edit(IDC_CALLSIGN1), Qt::Key_Return);

    // Exactly one message whatever the outcome, the window stays up, the default port COM1 is the
    // one asked for, and the callsign box shows the upper-cased value.
    QCOMPARE(m_messages.size(), std::size_t{1});
    QCOMPARE(ports.LastPortAsked(), std::string("COM1"));
    QVERIFY(m_dlg->GetSafeHwnd()->isVisible());
    QCOMPARE(Edit(IDC_CALLSIGN1)->text(), QStringLiteral("N0CALL"));
    if (message.isEmpty()) {
        // The port's own message, whatever its words.
        QVERIFY(m_messages[0] != trovik::kProgrammedMessage && m_messages[0] != trovik::kVerifyFailedMessage);
        QVERIFY(m_messages[0].size() > 20);
        return;
    }
    QVERIFY2(QString::fromStdString(m_messages[0]).startsWith(message), m_messages[0].c_str());
    // Only the successful row goes on to read the chip back.
    if (message != QLatin1String(trovik::kProgrammedMessage)) return;
    // A plain "sim" chip takes no backup and the success message ends by saying so;
    // programPicKeepsABackup covers a chip given an image.
    QVERIFY(QString::fromStdString(m_messages[0]).endsWith(QStringLiteral("so it needed no backup.")));

    // The chip holds the image the export would write.
    trovik::TrackerSettings settings;
    // Default settings with only the callsign changed match what the window held, so the word
    // table built from the template is what the chip must hold.
    settings.profiles[0].callsign = "N0CALL";
    const trovik::HexImageRead image = trovik::BuildImageFromTemplate(m_files, settings);
    QVERIFY(image.image);
    const trovik::WordTable words = trovik::BuildWordTable(*image.image);
    const std::shared_ptr<trovik::SimulatedChip> programmed = ports.Chip("COM1");
    QVERIFY(programmed != nullptr);
    // Every program word is compared one by one, then the configuration word against
    // kConfigurationWord.
    for (std::size_t i = 0; i < words.size(); ++i) QCOMPARE(programmed->ProgramWord(i), words[i]);
    QCOMPARE(programmed->ConfigurationWord(), trovik::kConfigurationWord);
}

void ConfigDlgTest::createHexFileMatchesCli() {
    // Each row is typed into the window and given to trovik-cli as --set.
    const struct {
        int id;
        const char* key;
        const char* value;
    } typed[] = {
        {IDC_CALLSIGN1, "configuration1.callsign", "n0call"},
        {IDC_SSID1, "configuration1.ssid", "5"},
        {IDC_PATH1, "configuration1.path", "wide1-1,wide2-2"},
        {IDC_BEACON_TEXT1, "configuration1.beaconText", "Hello from the window"},
        {IDC_QUIET_TIME1, "configuration1.quietTimeSecs", "0"},
        {IDC_AUTO_TXDELAY, "autoTxDelayMs", "450"},
        {IDC_CALLSIGN2, "configuration2.callsign", "ab9xyz"},
        {IDC_AUTO_INTERVAL2, "configuration2.autoIntervalSecs", "2550"},
        {IDC_ICON_CODE2, "configuration2.iconCode", "2f"},
    };
    QStringList arguments{QStringLiteral("export")};
    for (const auto& row : typed) {
        // Hidden boxes take no clicks or focus, so the configuration that owns the field is shown
        // before typing; profile 1 is Configuration 2.
        const bool second = trovik::FieldOfControl(row.id)->profile == 1;
        Click(second ? IDC_CONFIGURATION2 : IDC_CONFIGURATION1);
        TypeInto(row.id, QString::fromUtf8(row.value));
        // Values reach --set exactly as typed, lower case included, so equal files show that the
        // command line turns them into the same image the boxes do.
        arguments << QStringLiteral("--set") << QStringLiteral("%1=%2").arg(row.key, row.value);
    }
    Click(IDC_ALT_ICON_TABLE2);
    arguments << QStringLiteral("--set") << QStringLiteral("configuration2.useAltIconTable=true");
    auto* messageBits = qobject_cast<QComboBox*>(Control(IDC_MESSAGE_BITS2));
    messageBits->setFocus();
    // Two presses of Down move the list from its opening "Off Duty" two entries on, to "In
    // Service".
    QTest::keyClick(messageBits, Qt::Key_Down);
    QTest::keyClick(messageBits, Qt::Key_Down);
    QCOMPARE(messageBits->currentText(), QStringLiteral("In Service"));
    arguments << QStringLiteral("--set") << QStringLiteral("configuration2.messageCode=In Service");

    Click(IDC_CREATE_HEX_FILE);
    QCOMPARE(m_messages, std::vector<std::string>{"Hex file saved as OUTPUT.HEX."});
    const QByteArray fromWindow = ReadAll(QStringLiteral("OUTPUT.HEX"));
    // The window's image must be 5801 bytes, and at the end it must differ from the template's
    // first 5801 bytes, so the settings are known to have reached it.
    QCOMPARE(fromWindow.size(), 5801);

    // The command line runs in its own folder with its own template copy, so its OUTPUT.HEX cannot
    // be mistaken for the window's.
    QTemporaryDir cliFolder;
    QVERIFY(QFile::copy(kSampleTemplate, cliFolder.filePath(QStringLiteral("TROVIK.HEX"))));
    QProcess cli;
    cli.setWorkingDirectory(cliFolder.path());
    // TROVIK_CLI is the built command-line program's path, given at build time; it has 20 seconds
    // to finish.
    cli.start(QStringLiteral(TROVIK_CLI), arguments);
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(fromWindow, ReadAll(cliFolder.filePath(QStringLiteral("OUTPUT.HEX"))));
    QVERIFY(fromWindow != ReadAll(kSampleTemplate).left(5801));
}

void ConfigDlgTest::createHexFileProblems() {
    // No template: its message, and no file.
    QVERIFY(QFile::remove(QStringLiteral("TROVIK.HEX")));
    Click(IDC_CREATE_HEX_FILE);
    QCOMPARE(m_messages.size(), std::size_t{1});
    QVERIFY(QString::fromStdString(m_messages[0]).contains(QStringLiteral("TROVIK.HEX")));
    QVERIFY(!QFile::exists(QStringLiteral("OUTPUT.HEX")));

    // A read-only OUTPUT.HEX: its message, and the file as it was.
    QVERIFY(QFile::copy(kSampleTemplate, QStringLiteral("TROVIK.HEX")));
    {
        // The block closes the file before its permissions change.
        QFile old(QStringLiteral("OUTPUT.HEX"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // Owner read only: the export can no longer replace the file, so the message must name
    // OUTPUT.HEX instead of reporting success, and the old contents must stay.
    QFile::setPermissions(QStringLiteral("OUTPUT.HEX"), QFileDevice::ReadOwner);
    m_messages.clear();
    Click(IDC_CREATE_HEX_FILE);
    QCOMPARE(m_messages.size(), std::size_t{1});
    QVERIFY(QString::fromStdString(m_messages[0]).contains(QStringLiteral("OUTPUT.HEX")));
    QVERIFY(m_messages[0] != "Hex file saved as OUTPUT.HEX.");
    QCOMPARE(ReadAll(QStringLiteral("OUTPUT.HEX")), QByteArray("old contents"));
    // Write permission goes back before the slot ends, so cleanup meets an ordinary file.
    QFile::setPermissions(QStringLiteral("OUTPUT.HEX"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void ConfigDlgTest::closingEndsProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("Quit") << QStringLiteral("quit");
    QTest::newRow("Alt+F4") << QStringLiteral("alt-f4");
    QTest::newRow("close box") << QStringLiteral("close");
}

// The dialog from init is dropped so that InitInstance builds its own main window; the
// WhenModalAppears callback types into it, then closes it one of four ways.
void ConfigDlgTest::closingEndsProgram() {
    QFETCH(QString, how);
    m_dlg.reset();
    bool closed = false;
    WhenModalAppears([&](QWidget* window) {
        QCOMPARE(window->windowTitle(), QStringLiteral("Trovik  APRS Configuration"));
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Something typed first, to be thrown away.
        auto* callsign = window->findChild<QLineEdit*>(QStringLiteral("configuration1.callsign"));
        QTest::keyClicks(callsign, QStringLiteral("Q"));
        if (how == QLatin1String("escape")) QTest::keyClick(callsign, Qt::Key_Escape);
        if (how == QLatin1String("quit"))
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("control2")), Qt::LeftButton);
        if (how == QLatin1String("alt-f4")) QTest::keyClick(callsign, Qt::Key_F4, Qt::AltModifier);
        if (how == QLatin1String("close")) window->close();
        closed = !window->isVisible();
        if (!closed) window->hide();  // let the test end all the same
    });
    // InitInstance must return FALSE once its window has closed, leaving no main window behind,
    // and the typed "Q" goes with it.
    QCOMPARE(theApp.InitInstance(), FALSE);
    QVERIFY(closed);
    QCOMPARE(AfxGetMainWnd(), nullptr);
}

// A right click opens the context menu, whose last item, after a separator, opens the About box;
// both are modal, so the second callback is set before the first presses Return.
void ConfigDlgTest::aboutBoxOpensAndCloses() {
    TypeInto(IDC_CALLSIGN1, QStringLiteral("KEEPME"));
    QWidget* window = m_dlg->GetSafeHwnd();
    bool menuSeen = false;
    bool aboutSeen = false;
    WhenModalAppears([&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        QVERIFY(menu != nullptr);
        menuSeen = true;
        const QList<QAction*> items = menu->actions();
        QVERIFY(items.size() >= 2);
        QVERIFY(items[items.size() - 2]->isSeparator());
        QCOMPARE(items.back()->text(), QStringLiteral("&About Trovik..."));
        WhenModalAppears([&](QWidget* about) {
            aboutSeen = true;
            QCOMPARE(about->windowTitle(), QStringLiteral("About Trovik"));
            QStringList lines;
            for (QLabel* label : about->findChildren<QLabel*>()) lines << label->text();
            QVERIFY(lines.contains(QStringLiteral("Trovik ver 1.0")));
            QVERIFY(lines.contains(QStringLiteral("Licence: GPL-3.0-or-later")));
            QCOMPARE(lines.size(), 3);
            const QList<QPushButton*> buttons = about->findChildren<QPushButton*>();
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(buttons.front()->text(), QStringLiteral("OK"));
            QTest::keyClick(about, Qt::Key_Return);
        });
        menu->setActiveAction(items.back());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The context menu event is sent straight to the window, with the window and global positions
    // of the same point.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), window->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window, &rightClick);
    QVERIFY(menuSeen);
    QVERIFY(aboutSeen);
    // The window and its typed callsign survive the menu and the About box.
    QVERIFY(window->isVisible());
    QCOMPARE(Edit(IDC_CALLSIGN1)->text(), QStringLiteral("KEEPME"));
}

// F1 in a box opens the help window; its text must name the current folder as where TROVIK.HEX is
// found, mention OUTPUT.HEX and carry the SSID field's description.
void ConfigDlgTest::f1ShowsHelp() {
    bool seen = false;
    WhenModalAppears([&seen](QWidget* help) {
        seen = true;
        const QString text = help->findChild<QTextEdit*>(QStringLiteral("helpText"))->toPlainText();
        QVERIFY(text.contains(QStringLiteral("TROVIK.HEX in ") + QDir::currentPath()));
        QVERIFY(text.contains(QStringLiteral("OUTPUT.HEX")));
        QVERIFY(text.contains(QString::fromUtf8(trovik::FieldDescription(trovik::FieldId::Ssid))));
        QTest::keyClick(help, Qt::Key_Escape);
    });
    QTest::keyClick(Edit(IDC_ICON_CODE1), Qt::Key_F1);
    QVERIFY(seen);
    QVERIFY(m_dlg->GetSafeHwnd()->isVisible());
}

void ConfigDlgTest::programPicKeepsABackup() {
    // A chip holding another image: its words are kept before any is
    // written, beside the template, and the message says where.
    trovik::TrackerSettings old;
    old.profiles[0].callsign = "OLD1";
    // OLD.HEX is an export with callsign OLD1, which the "sim:image=" spec loads as the chip's
    // contents; IDOK is the Program PIC button.
    QVERIFY(trovik::ExportHexFile(m_files, old, "TROVIK.HEX", "OLD.HEX").outcome == trovik::JobOutcome::Done);
    trovik::PortEnvironment ports(m_files, "sim:image=OLD.HEX");
    m_dlg->SetProgrammingPorts(ports);
    Click(IDOK);
    QCOMPARE(m_messages.size(), std::size_t{1});
    const QString message = QString::fromStdString(m_messages[0]);
    QVERIFY2(message.startsWith(QStringLiteral("Pic Programmed Successfully\n\nWhat the chip held before is saved as ")),
             qPrintable(message));
    QVERIFY(message.contains(QDir::currentPath()));
    // Exactly one file matches TROVIK-BACKUP-*.HEX, its name is in the message, and it holds the
    // same words as OLD.HEX.
    const QStringList backups = QDir().entryList({QStringLiteral("TROVIK-BACKUP-*.HEX")});
    QCOMPARE(backups.size(), 1);
    QVERIFY(message.contains(backups[0]));
    const auto backup = trovik::ReadHexImage(m_files, backups[0].toStdString(), trovik::ImageRole::Image);
    const auto oldImage = trovik::ReadHexImage(m_files, "OLD.HEX", trovik::ImageRole::Image);
    QVERIFY(backup.image && oldImage.image);
    QVERIFY(trovik::BuildWordTable(*backup.image) == trovik::BuildWordTable(*oldImage.image));

    // In a folder that takes no new file, nothing is programmed.
    m_messages.clear();
    // Owner read and execute only: files in the folder can still be read, but none can be created.
    QFile::setPermissions(QDir::currentPath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A user such as root may write the folder regardless, so both Qt's view and an actual
    // CheckNewFile attempt are asked before a refusal is expected.
    const bool folderReadOnly = !QFileInfo(QDir::currentPath()).isWritable() ||
                                m_files.CheckNewFile("probe").has_value();
    // The chip's write count before the second click; an equal count afterwards shows that nothing
    // reached the chip.
    const std::size_t writesBefore = ports.Chip("COM1")->WordsWritten();
    TypeInto(IDC_CALLSIGN1, QStringLiteral("NEW1"));
    Click(IDOK);
    // Permissions come back before QSKIP, which returns from the slot, so cleanup can still remove
    // the folder.
    QFile::setPermissions(QDir::currentPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!folderReadOnly) QSKIP("this user may write any folder (root)");
    QCOMPARE(m_messages.size(), std::size_t{1});
    QVERIFY2(QString::fromStdString(m_messages[0]).contains(QStringLiteral("Nothing was programmed.")), m_messages[0].c_str());
    QCOMPARE(ports.Chip("COM1")->WordsWritten(), writesBefore);
}

void ConfigDlgTest::closingDuringARunStopsItFirst() {
    // A run in real time lasts seconds; the window is closed a moment in.
    trovik::PortEnvironment ports(m_files, "sim:realtime");
    m_dlg->SetProgrammingPorts(ports);
    QWidget* window = m_dlg->GetSafeHwnd();
    // After 300 ms the run is still going and holds the window disabled; closing it then must stop
    // the run before the window goes.
    QTimer::singleShot(300, window, [window] {
        QVERIFY(!window->isEnabled());  // the run has the window
        window->close();
    });
    Click(IDOK);
    // One message saying the run was interrupted, and the chip's port closed with break, DTR and
    // RTS all off.
    QCOMPARE(m_messages.size(), std::size_t{1});
    QVERIFY2(QString::fromStdString(m_messages[0]).startsWith(QStringLiteral("Programming was interrupted")),
             m_messages[0].c_str());
    QVERIFY(!window->isVisible());
    const std::shared_ptr<trovik::SimulatedChip> chip = ports.Chip("COM1");
    QVERIFY(chip->PortWasClosed() && !chip->BreakOn() && !chip->Dtr() && !chip->Rts());
}

namespace {

// A machine with a built-in port (COM1), one beyond COM8, and a USB adapter.
trovik::PortListResult FakeMachine(bool withSecondAdapter) {
    trovik::PortListResult listing;
    listing.ok = true;
    listing.ports.push_back({"/dev/ttyS0", "COM1", "built-in serial port", "built-in serial port", "", {}});
    listing.ports.push_back({"/dev/ttyS9", "", "built-in serial port", "built-in serial port", "", {}});
    if (withSecondAdapter)
        listing.ports.push_back({"/dev/ttyACM0", "", "USB serial adapter", "CDC Serial", "cdc_acm", {}});
    listing.ports.push_back({"/dev/ttyUSB0", "", "USB serial adapter", "FT232R USB UART", "ftdi_sio",
                             {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}});
    return listing;
}

// The list's item texts in list order.
QStringList Entries(QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    return entries;
}

}  // namespace

// The dialog is built anew so the fake lister is in place before Create fills the list; second is
// captured by reference, so setting it later changes what the next listing returns.
void ConfigDlgTest::portListReachesEveryPortOfTheMachine() {
    bool second = false;
    m_dlg.reset();
    m_dlg = std::make_unique<CConfigDlg>();
    m_dlg->SetProgrammingPorts(*m_ports);
    m_dlg->SetPortLister([&second] { return FakeMachine(second); });
    QVERIFY(m_dlg->Create());
    QVERIFY(QTest::qWaitForWindowActive(m_dlg->GetSafeHwnd()));
    auto* list = qobject_cast<QComboBox*>(Control(IDC_COM_PORT));
    const QString adapter = QStringLiteral("ttyUSB0 \u2014 FT232R USB UART (by-id: usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0)");
    // ttyS0 already carries COM1 and adds no entry of its own; ttyS9 has no COM name and the
    // adapter shows its by-id name, making ten entries with the adapter at index 9.
    QCOMPARE(Entries(list), (QStringList{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                         QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM6"),
                                         QStringLiteral("COM7"), QStringLiteral("COM8"),
                                         QStringLiteral("ttyS9 \u2014 built-in serial port"), adapter}));
    // The adapter's tooltip holds the full by-id path that its label shortens.
    QVERIFY(list->itemData(9, Qt::ToolTipRole).toString().contains(QStringLiteral("/dev/serial/by-id/")));

    // An adapter plugged in later appears when the list drops down; the
    // chosen one stays chosen.
    list->setCurrentIndex(9);
    // Dropping the list down lists the ports again: the CDC adapter makes eleven entries, and the
    // FT232R adapter stays selected.
    second = true;
    list->showPopup();
    list->hidePopup();
    QCOMPARE(list->count(), 11);
    QCOMPARE(list->currentText(), adapter);

    // Program PIC opens the adapter by its stable name, and Save Settings
    // names it in the file.
    Click(IDOK);
    // Program PIC asks m_ports for the adapter's by-id path rather than its device node.
    QCOMPARE(m_ports->LastPortAsked(), std::string("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    QTRY_VERIFY(m_dlg->GetSafeHwnd()->isActiveWindow());  // the window has the keys again after the run
    // The file dialog hook answers saved.toml, so Ctrl+S writes there without showing a dialog;
    // the hook is cleared straight after.
    CFileDialog::SetHook([](BOOL, const std::string&) { return std::optional<std::string>("saved.toml"); });
    QTest::keyClick(m_dlg->GetSafeHwnd(), Qt::Key_S, Qt::ControlModifier);
    CFileDialog::SetHook(nullptr);
    const auto saved = trovik::ReadSettingsFile(m_files, "saved.toml");
    // On failure the report shows the read error and the last message box text.
    QVERIFY2(saved.settings, (saved.error + " / " + (m_messages.empty() ? "" : m_messages.back())).c_str());
    QCOMPARE(saved.settings->port, m_ports->LastPortAsked());
}

// An FT232R with release 0600 gives two entries, its by-id path and an "ftdi:" entry named by its
// serial number for fast bit-bang; the 0400 chip has no stable name and gets only its device path,
// three in all.
void ConfigDlgTest::portListOffersAnFt232rsFastModeAndProgressSaysTimeLeft() {
    trovik::SerialPortInfo ft232r{"/dev/ttyUSB0", "", "USB serial adapter", "FT232R USB UART", "ftdi_sio",
                                  {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}};
    ft232r.usbId = "0403:6001";
    ft232r.serialNumber = "A50285BI";
    ft232r.usbRelease = "0600";
    trovik::SerialPortInfo older = ft232r;  // an FT232BM has no synchronous bit-bang mode
    older.device = "/dev/ttyUSB1";
    older.stableNames.clear();
    older.usbRelease = "0400";
    trovik::PortListResult listing;
    listing.ok = true;
    listing.ports = {ft232r, older};
    const std::vector<PortListEntry> entries = OtherPortEntries(listing);
    QCOMPARE(entries.size(), std::size_t{3});
    QCOMPARE(entries[0].port, ft232r.stableNames[0]);
    QCOMPARE(entries[1].port, std::string("ftdi:A50285BI"));
    QCOMPARE(entries[1].label, std::string("ttyUSB0 \u2014 fast bit-bang mode, untried (ftdi:A50285BI)"));
    QVERIFY(entries[1].device.find("synchronous bit-bang") != std::string::npos);
    QCOMPARE(entries[2].port, std::string("/dev/ttyUSB1"));

    // Word indices count from zero and show from one, so index 11 reads as word 12; 380 seconds
    // left is 6 minutes 20, shown as 6:20.
    QCOMPARE(ProgressText("Programming", {11, 1024, 3, std::chrono::seconds(380)}),
             std::string("Programming word 12 of 1024; 3 written so far; about 6:20 left."));
    // With nothing written and no time estimate, only the word count is given.
    QCOMPARE(ProgressText("Reading", {1023, 1024, 0, std::nullopt}), std::string("Reading word 1024 of 1024."));
}

// CHIP.HEX is an export with a changed callsign, path and TX delay; Ctrl+R reads the chip, and the
// boxes take its values even though one of them held a wrong value.
void ConfigDlgTest::readPicShowsWhatTheChipHolds() {
    trovik::TrackerSettings onChip;
    onChip.profiles[0].callsign = "READ1";
    onChip.profiles[1].path = "WIDE1-1";
    onChip.autoTxDelayMs = 500;
    QVERIFY(trovik::ExportHexFile(m_files, onChip, "TROVIK.HEX", "CHIP.HEX").outcome == trovik::JobOutcome::Done);
    trovik::PortEnvironment ports(m_files, "sim:image=CHIP.HEX");
    m_dlg->SetProgrammingPorts(ports);
    TypeInto(IDC_SSID1, QStringLiteral("99"));  // a wrong box does not keep the chip from being read

    QTest::keyClick(m_dlg->GetSafeHwnd(), Qt::Key_R, Qt::ControlModifier);

    // Reading writes nothing: the message says so and the chip's write count stays at 0.
    QCOMPARE(m_messages.size(), std::size_t{1});
    QVERIFY2(QString::fromStdString(m_messages[0]).contains(QStringLiteral("Nothing was written to the chip.")),
             m_messages[0].c_str());
    QCOMPARE(Edit(IDC_CALLSIGN1)->text(), QStringLiteral("READ1"));
    // The wrong SSID of 99 is replaced by the value read from the chip.
    QCOMPARE(Edit(IDC_SSID1)->text(), QStringLiteral("0"));
    QCOMPARE(Edit(IDC_PATH2)->text(), QStringLiteral("WIDE1-1"));
    QCOMPARE(Edit(IDC_AUTO_TXDELAY)->text(), QStringLiteral("496"));  // the smallest of 500 ms's units
    QCOMPARE(ports.Chip("COM1")->WordsWritten(), std::size_t{0});
    // The read image is also kept in the folder as one TROVIK-READ-*.HEX file, holding the chip's
    // words.
    const QStringList kept = QDir().entryList({QStringLiteral("TROVIK-READ-*.HEX")});
    QCOMPARE(kept.size(), 1);
    const auto read = trovik::ReadHexImage(m_files, kept[0].toStdString(), trovik::ImageRole::Image);
    const auto chip = trovik::ReadHexImage(m_files, "CHIP.HEX", trovik::ImageRole::Image);
    QVERIFY(read.image && chip.image);
    QVERIFY(trovik::BuildWordTable(*read.image) == trovik::BuildWordTable(*chip.image));
}

// A settings file saved by the window must be one the command line exports to the same bytes, and
// opening it, or the exported image, must give the boxes back.
void ConfigDlgTest::openAndSaveGoThroughTheCommandLinesFiles() {
    TypeInto(IDC_CALLSIGN1, QStringLiteral("n0call"));
    Click(IDC_CONFIGURATION2);
    TypeInto(IDC_BEACON_TEXT2, QStringLiteral("Saved from the window"));
    // chosen is captured by reference, so the same hook answers each later file dialog with
    // whatever name it then holds.
    std::string chosen = "mine.toml";
    CFileDialog::SetHook([&chosen](BOOL, const std::string&) { return std::optional<std::string>(chosen); });
    QTest::keyClick(m_dlg->GetSafeHwnd(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_messages, std::vector<std::string>{"Settings saved as mine.toml."});
    // The window's OUTPUT.HEX, compared below with the command line's cli.hex.
    Click(IDC_CREATE_HEX_FILE);

    // The command line takes the file and writes the same image.
    QProcess cli;
    // No working directory is set, so the command line runs in the current directory, the slot's
    // folder, and finds the same TROVIK.HEX and mine.toml.
    cli.start(QStringLiteral(TROVIK_CLI), {QStringLiteral("export"), QStringLiteral("--settings"),
                                            QStringLiteral("mine.toml"), QStringLiteral("--output"),
                                            QStringLiteral("cli.hex")});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(ReadAll(QStringLiteral("cli.hex")), ReadAll(QStringLiteral("OUTPUT.HEX")));

    // Opened again over other values, the file gives the boxes back; an
    // image opens the same way.
    for (const char* file : {"mine.toml", "OUTPUT.HEX"}) {
        // OTHER is typed first so each opening must really replace the callsign.
        TypeInto(IDC_CALLSIGN1, QStringLiteral("OTHER"));
        chosen = file;
        QTest::keyClick(m_dlg->GetSafeHwnd(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(Edit(IDC_CALLSIGN1)->text(), QStringLiteral("N0CALL"));
        QCOMPARE(Edit(IDC_BEACON_TEXT2)->text(), QStringLiteral("Saved from the window"));
    }

    // A file the window would refuse: the command line's message, and the
    // boxes as they were.
    QFile bad(QStringLiteral("bad.toml"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // An SSID of 16 is out of range for Configuration 1; the message carries the key in front, and
    // the file's NEW1 callsign is not applied either.
    bad.write("[configuration1]\ncallsign = \"NEW1\"\nssid = 16\n");
    bad.close();
    chosen = "bad.toml";
    m_messages.clear();
    QTest::keyClick(m_dlg->GetSafeHwnd(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_messages, std::vector<std::string>{"configuration1.ssid: Please enter an integer between 0 and 15."});
    QCOMPARE(Edit(IDC_CALLSIGN1)->text(), QStringLiteral("N0CALL"));
    CFileDialog::SetHook(nullptr);
}

// The real GUI runs offscreen; after SIGTERM or SIGHUP it must exit on its own with 128 plus the
// signal number, SIGTERM 15 giving 143 and SIGHUP 1 giving 129, so QProcess reports a normal exit
// rather than a crash.
void ConfigDlgTest::signalEndsTheIdleProgram() {
    for (const auto& [signal, code] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        QProcess trovik;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        trovik.setProcessEnvironment(environment);
        trovik.start(QStringLiteral(TROVIK_GUI), {});
        QVERIFY(trovik.waitForStarted());
        QTest::qWait(1000);  // the window is up
        ::kill(static_cast<pid_t>(trovik.processId()), signal);
        QVERIFY(trovik.waitForFinished(10000));
        QCOMPARE(trovik.exitStatus(), QProcess::NormalExit);
        QCOMPARE(trovik.exitCode(), code);
    }
}

// afx::BeginEnding is called 200 ms into a progress run with 128 + SIGTERM, the exit code SIGTERM
// gives in signalEndsTheIdleProgram; the work polls StopRequested every 5 ms and gives up after 10
// seconds, so a stop that never comes fails instead of hanging.
void ConfigDlgTest::signalStopsTheWorkThenEndsTheProgram() {
    bool stopSeen = false;
    QTimer::singleShot(200, [] { afx::BeginEnding(128 + SIGTERM); });
    AfxRunWithProgress("test", "working", 10, [&](CProgressSink& sink) {
        const auto start = std::chrono::steady_clock::now();
        while (!sink.StopRequested() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopSeen = sink.StopRequested();
    }, m_dlg.get());
    // The work must have seen the stop request, and the program must still count as ending once
    // the run is over.
    QVERIFY(stopSeen);
    QVERIFY(afx::ProgramEnding());
}

// QTEST_MAIN makes the QApplication and runs the slots; the moc output is included because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ConfigDlgTest)
#include "config_dlg_test.moc"
