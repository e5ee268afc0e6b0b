// The host-key shortcut model and its key-sequence editor, driven through a real table view.
#include "keyboard/hostkeycombinationsmodel.h"
#include "keyboard/keynames.h"
#include "keyboard/shortcutdelegate.h"

#include "support/logcapture.h"
#include "support/processrunner.h"
#include "support/testmain.h"

#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>

using Roles = QList<int>;
Q_DECLARE_METATYPE(Roles)

class TestHostKeyCombinationsModel : public QObject
{
    Q_OBJECT

    static QKeySequence keys(const char* text) { return QKeySequence(QString::fromLatin1(text)); }

private slots:
    // A new row goes to the end, and addCombination() returns its index: 0 for the first, 1 for
    // the second.
    void rowsAreAppendedInOrder()
    {
        HostKeyCombinationsModel model;
        QCOMPARE(model.rowCount(), 0);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QCOMPARE(model.addCombination(QStringLiteral("Chat"), keys("C"), keys("C")), 0);
        QCOMPARE(model.addCombination(QStringLiteral("Full"), keys("F"), keys("F")), 1);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(model.rowCount(), 2);
        // The table is flat, so a cell has no child rows. The column count ignores the parent and
        // stays 4 even for a valid index.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.columnCount(model.index(0, 0)), 4);
    }

    // All rows read the same fixture: name Chat, shortcut Ctrl+A, default C. An empty QVariant()
    // as the expected value means the model has nothing for that column and role.
    void dataByColumnAndRole_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        // Wraps the QKeySequence itself, so the edit and default roles are compared as sequences
        // and not as the text the display role gives.
        const auto seq = [](const char* t) { return QVariant::fromValue(keys(t)); };
        QTest::newRow("name display") << 0 << int(Qt::DisplayRole) << QVariant(QStringLiteral("Chat"));
        QTest::newRow("name edit") << 0 << int(Qt::EditRole) << QVariant(QStringLiteral("Chat"));
        QTest::newRow("name tooltip") << 0 << int(Qt::ToolTipRole) << QVariant();
        QTest::newRow("shortcut display") << 1 << int(Qt::DisplayRole) << QVariant(QStringLiteral("Host + Ctrl+A"));
        QTest::newRow("shortcut edit") << 1 << int(Qt::EditRole) << seq("Ctrl+A");
        QTest::newRow("shortcut tooltip") << 1 << int(Qt::ToolTipRole)
                                          << QVariant(QStringLiteral("Double click to edit\n\nCurrent: Ctrl+A\nDefault: C"));
        // 132 is Qt::AlignCenter as a plain integer: AlignVCenter 0x80 plus AlignHCenter 0x04.
        QTest::newRow("shortcut alignment") << 1 << int(Qt::TextAlignmentRole) << QVariant(132);
        QTest::newRow("shortcut default") << 1 << HostKeyCombinationsModel::DefaultSequenceRole << seq("C");
        QTest::newRow("shortcut decoration") << 1 << int(Qt::DecorationRole) << QVariant();
        QTest::newRow("delete column") << 2 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("reset column") << 3 << int(Qt::EditRole) << QVariant();
    }
    void dataByColumnAndRole()
    {
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        HostKeyCombinationsModel model;
        model.addCombination(QStringLiteral("Chat"), keys("Ctrl+A"), keys("C"));
        QCOMPARE(model.data(model.index(0, column), role), expected);
    }

    // An empty sequence leaves the cell blank instead of showing a bare "Host + ", while the
    // tooltip says in words that there is none.
    void emptyShortcutShowsNothingAndNone()
    {
        HostKeyCombinationsModel model;
        model.addCombination(QStringLiteral("Chat"), QKeySequence(), keys("C"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString());
        QCOMPARE(model.data(model.index(0, 1), Qt::ToolTipRole).toString(),
            QStringLiteral("Double click to edit\n\nCurrent: <none>\nDefault: C"));
        QCOMPARE(model.data(QModelIndex()), QVariant());
        QCOMPARE(model.data(model.index(5, 1)), QVariant());
    }

    // The name cell is enabled but neither selectable nor editable, so a view cannot change it,
    // though setData() itself accepts a new name. The other three columns are editable; for the
    // shortcut that is what lets a double click open the editor.
    void flagsAndHeaders()
    {
        HostKeyCombinationsModel model;
        model.addCombination(QStringLiteral("Chat"), keys("C"), keys("C"));
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsEnabled);
        for (int column = 1; column < 4; ++column)
            QCOMPARE(model.flags(model.index(0, column)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Shortcut"));
        QCOMPARE(model.headerData(2, Qt::Horizontal), QVariant());
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(model.headerData(0, Qt::Vertical), QVariant());
    }

    // Which changes are accepted, and with which roles they are announced.
    void setDataAnnouncesChanges_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<Roles>("roles");
        const auto seq = [](const char* t) { return QVariant::fromValue(keys(t)); };
        // The order counts, since the lists are compared element by element: EditRole first, then
        // DisplayRole.
        const Roles editRoles { Qt::EditRole, Qt::DisplayRole };
        QTest::newRow("new name") << 0 << 0 << int(Qt::EditRole) << QVariant(QStringLiteral("Talk")) << true << editRoles;
        QTest::newRow("same name") << 0 << 0 << int(Qt::EditRole) << QVariant(QStringLiteral("Chat")) << false << Roles();
        QTest::newRow("new shortcut") << 0 << 1 << int(Qt::EditRole) << seq("Ctrl+B") << true << editRoles;
        QTest::newRow("same shortcut") << 0 << 1 << int(Qt::EditRole) << seq("Ctrl+A") << false << Roles();
        // The default appears in the tooltip but not in the cell text, so this change names
        // ToolTipRole and leaves out DisplayRole.
        QTest::newRow("new default") << 0 << 1 << HostKeyCombinationsModel::DefaultSequenceRole << seq("D") << true
                                     << Roles { HostKeyCombinationsModel::DefaultSequenceRole, Qt::ToolTipRole };
        QTest::newRow("same default") << 0 << 1 << HostKeyCombinationsModel::DefaultSequenceRole << seq("C") << false
                                      << Roles();
        // An empty variant would convert to an empty sequence, so without this refusal a value of
        // the wrong type would clear the shortcut.
        QTest::newRow("not a sequence") << 0 << 1 << int(Qt::EditRole) << QVariant() << false << Roles();
        QTest::newRow("display role") << 0 << 1 << int(Qt::DisplayRole) << seq("B") << false << Roles();
        QTest::newRow("button column") << 0 << 2 << int(Qt::EditRole) << seq("B") << false << Roles();
        QTest::newRow("row beyond") << 3 << 1 << int(Qt::EditRole) << seq("B") << false << Roles();
    }
    void setDataAnnouncesChanges()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        QFETCH(bool, changed);
        QFETCH(Roles, roles);
        HostKeyCombinationsModel model;
        model.addCombination(QStringLiteral("Chat"), keys("Ctrl+A"), keys("C"));
        QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
        QCOMPARE(model.setData(model.index(row, column), value, role), changed);
        // A refused change must be silent: setData() returns false and no signal comes.
        QCOMPARE(spy.size(), changed ? 1 : 0);
        if (changed) {
            QCOMPARE(spy.first().at(0).toModelIndex(), model.index(row, column));
            QCOMPARE(spy.first().at(1).toModelIndex(), model.index(row, column));
            QCOMPARE(spy.first().at(2).value<Roles>(), roles);
            QCOMPARE(model.data(model.index(row, column), role), value);
        }
    }

    // Clearing and resetting change the shortcut with one dataChanged each, just as an edit does.
    // When the shortcut already has the wanted value, as on a second clear, the change is refused,
    // logged and not announced.
    void clearAndResetTakeTheEditRoad()
    {
        HostKeyCombinationsModel model;
        model.addCombination(QStringLiteral("Chat"), keys("Ctrl+A"), keys("C"));
        QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
        TestSupport::LogCapture log;

        model.clearShortcut(0);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).value<QKeySequence>(), QKeySequence());
        model.clearShortcut(0); // already empty
        QCOMPARE(spy.size(), 1);
        QVERIFY(log.contains(QStringLiteral("clearShortcut: failed to clear shortcut value at row")));

        model.resetShortcutToDefault(0);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).value<QKeySequence>(), keys("C"));
        model.resetShortcutToDefault(0); // already the default
        QCOMPARE(spy.size(), 2);
        QVERIFY(log.contains(QStringLiteral("resetShortcutToDefault: failed to reset shortcut value at row")));

        // -1 lies before the first row, 1 just past the only row and 7 far past it; none of them
        // may cause a change.
        for (int row : { -1, 1, 7 }) {
            model.clearShortcut(row);
            model.resetShortcutToDefault(row);
        }
        QCOMPARE(spy.size(), 2);
    }

    // The check gets the row and the new sequence before anything is stored, and its false makes
    // setData() fail. C stays after F is refused, and G then replaces it with one signal.
    void refusedSequenceLeavesTheRow()
    {
        HostKeyCombinationsModel model;
        model.addCombination(QStringLiteral("Chat"), keys("C"), keys("C"));
        QList<QKeySequence> asked;
        model.setSequenceCheck([&asked](int, const QKeySequence& sequence) {
            asked.append(sequence);
            return sequence != QKeySequence(Qt::Key_F);
        });
        QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(!model.setData(model.index(0, 1), QVariant::fromValue(keys("F"))));
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).value<QKeySequence>(), keys("C"));
        QVERIFY(model.setData(model.index(0, 1), QVariant::fromValue(keys("G"))));
        // Each edit asks once, the refused one included. The extra parentheses keep the commas of
        // the braced list from splitting the macro's arguments.
        QCOMPARE(asked, (QList<QKeySequence> { keys("F"), keys("G") }));
        QCOMPARE(spy.size(), 1);
    }

    void keyNamesComeFromTheInterface()
    {
        struct Shouting : IKeyNames
        {
            QString sequenceText(const QKeySequence& s) const override { return s.toString().toUpper() + u'!'; }
        };
        HostKeyCombinationsModel model;
        model.addCombination(QStringLiteral("Chat"), keys("Ctrl+A"), keys("C"));
        // The names are replaced after the row was added, and the row's text follows. The
        // interface supplies CTRL+A! and the model puts "Host + " in front.
        model.setKeyNames(std::make_shared<Shouting>());
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Host + CTRL+A!"));
        // NativeText differs between platforms, so the expected text is computed instead of
        // written out.
        QCOMPARE(QtKeyNames().sequenceText(keys("Ctrl+Del")), keys("Ctrl+Del").toString(QKeySequence::NativeText));
    }

    // The real editor: double click, keys, focus out.
    void editorKeepsOneCombinationAndCommitsOnFocusOut_data()
    {
        QTest::addColumn<QList<QKeyCombination>>("typed");
        QTest::addColumn<QKeySequence>("stored");
        QTest::newRow("one key") << QList<QKeyCombination> { Qt::Key_G } << keys("G");
        QTest::newRow("with modifier") << QList<QKeyCombination> { Qt::ControlModifier | Qt::Key_A } << keys("Ctrl+A");
        // A plain key sequence edit would record Ctrl+A, B as a sequence of two. Here B is
        // dropped, so the stored shortcut stays Ctrl+A.
        QTest::newRow("second combination dropped")
            << QList<QKeyCombination> { Qt::ControlModifier | Qt::Key_A, Qt::Key_B } << keys("Ctrl+A");
    }
    // Walks one edit through view, delegate, editor and model: a double click opens the editor on
    // C, the typed keys replace C, and the loss of focus writes the result to the model.
    void editorKeepsOneCombinationAndCommitsOnFocusOut()
    {
        QFETCH(QList<QKeyCombination>, typed);
        QFETCH(QKeySequence, stored);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new QTableView(&window);
        auto* elsewhere = new QLineEdit(&window);
        layout->addWidget(view);
        layout->addWidget(elsewhere);
        HostKeyCombinationsModel model;
        model.addCombination(QStringLiteral("Chat"), keys("C"), keys("C"));
        view->setModel(&model);
        // setItemDelegateForColumn() does not take ownership, so the delegate gets the view as its
        // parent and is deleted with it.
        view->setItemDelegateForColumn(1, new ShortcutDelegate(view));
        window.show();
        window.activateWindow();
        // The key and focus-out steps below depend on keyboard focus, which a widget gets only in
        // an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window, TestSupport::scaledTimeout(5000)));

        const QRect cell = view->visualRect(model.index(0, 1));
        // visualRect() is in viewport coordinates, so the clicks go to the viewport and not to the
        // view. The single click makes the cell current before the double click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QKeySequenceEdit* editor = nullptr;
        // The editor is created during the edit, so it is looked up again on each try until it
        // exists and has the focus.
        QTRY_VERIFY_WITH_TIMEOUT(
            (editor = view->findChild<QKeySequenceEdit*>()) && editor->hasFocus(), TestSupport::scaledTimeout(5000));
        QCOMPARE(editor->keySequence(), keys("C"));
        // The editor sits two pixels inside the cell on each side.
        QCOMPARE(editor->geometry(), cell.adjusted(2, 2, -2, -2));
        for (const QKeyCombination& combination : typed)
            QTest::keyClick(editor, combination.key(), combination.keyboardModifiers());
        QCOMPARE(editor->keySequence(), stored);

        // The spy starts after the typing, so the one signal counted below comes from the commit
        // on focus out.
        QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
        elsewhere->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(model.data(model.index(0, 1), Qt::EditRole).value<QKeySequence>(), stored,
            TestSupport::scaledTimeout(5000));
        QCOMPARE(spy.size(), 1);
        // A closed editor may be deleted later from the event loop, so a hidden one counts as
        // closed too.
        QTRY_VERIFY_WITH_TIMEOUT(
            !view->findChild<QKeySequenceEdit*>() || !view->findChild<QKeySequenceEdit*>()->isVisible(),
            TestSupport::scaledTimeout(5000));
    }
};

HALVARD_TEST_MAIN(TestHostKeyCombinationsModel)
#include "test_hostkeycombinationsmodel.moc"
