// The text viewer: files read as UTF-8 or Windows-1251 and saved back byte
// for byte, the margins of the page setup in twips and units, printing,
// find and replace, the close commands, and the profiles toolbar.

#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "GuiTestSupport.h"
#include "app/ChildFrame.h"
#include "app/Commands.h"
#include "app/MainFrame.h"
#include "app/PageMargins.h"
#include "app/TextFile.h"
#include "app/TextViewer.h"
#include "engine/runtime/Settings.h"

using namespace vesmar;
using vesmar::test::ModalAnswerer;
using vesmar::test::OwnSettingsFile;

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of stopping here.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// QVERIFY returns from this helper only: the test is marked as failed, but the caller goes on. The
// file is closed, and with that flushed, when `file` goes out of scope.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TextViewerTest : public QObject {
    Q_OBJECT

private slots:
    // AppSettings is shared by the whole process, so it is put back to default values here.
    // Otherwise a change such as MaxiMDI = 1 in one test would carry over to the next.
    void init() {
        m_file = std::make_unique<OwnSettingsFile>();
        AppSettings() = Settings();
    }
    void cleanup() { m_file.reset(); }

    // A twip is 1/1440 inch. Units are hundredths of a millimetre, or thousandths of an inch when
    // `inches` is set; `shown` is the unit value rounded to tens, and `back` is what `shown` gives
    // when turned into twips again.
    void MarginsBetweenTwipsAndUnits_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<bool>("inches");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("back");
        // 1140 twips are 2010.83 hundredths of a millimetre: 2011, shown as 2010.
        QTest::newRow("left, metric") << 1140 << false << 2011 << 2010 << 1140;
        QTest::newRow("top, metric") << 1440 << false << 2540 << 2540 << 1440;
        // 1140 twips are 791.67 thousandths of an inch: 792, shown as 790. Going back, 790 * 1440
        // / 1000 is 1137.6, so 1138 twips: the way through the shown value can lose a little.
        QTest::newRow("left, inches") << 1140 << true << 792 << 790 << 1138;
        QTest::newRow("top, inches") << 1440 << true << 1000 << 1000 << 1440;
        // 9 twips are 15.875 units: 16, then 20 (a half rounds away from zero).
        QTest::newRow("small, metric") << 9 << false << 16 << 20 << 11;
        QTest::newRow("zero") << 0 << false << 0 << 0 << 0;
    }
    void MarginsBetweenTwipsAndUnits() {
        QFETCH(int, twips);
        QFETCH(bool, inches);
        QFETCH(int, units);
        QFETCH(int, shown);
        QFETCH(int, back);
        QCOMPARE(TwipsToUnits(twips, inches), units);
        QCOMPARE(ShownMargin(twips, inches), shown);
        // The conversion back starts from the shown value, not from the exact units, as that is
        // all the user sees and confirms.
        QCOMPARE(StoredMargin(shown, inches), back);
        QCOMPARE(RoundToTen(15), 20);
        // Negative halves go away from zero as well, so -15 becomes -20 and not -10.
        QCOMPARE(RoundToTen(-15), -20);
        QCOMPARE(RoundToTen(14), 10);
    }

    // Opens the real page setup dialog and accepts it unchanged, to show that the rounding for
    // display does not shift the stored margins.
    void PageSetupShowsAndKeepsTheMargins() {
        CMainFrame frame;
        CPadView* view = frame.NewDocument();
        // The expected figures below are in millimetres, so the metric case has to hold first.
        QVERIFY(!view->UsesInches());
        QMarginsF shown;
        // The handler gets the open dialog and returns false for one that is not the page setup,
        // leaving it unhandled.
        ModalAnswerer answerer({}, [&shown](QDialog* dialog) {
            auto* setup = qobject_cast<QPageSetupDialog*>(dialog);
            if (!setup)
                return false;
            // The margins are read while the dialog is open, since they are what it was given to
            // show.
            shown = AppPrinter().pageLayout().margins(QPageLayout::Millimeter);
            // Queued, so that the handler returns first and the dialog is closed from its own
            // event loop.
            QMetaObject::invokeMethod(setup, &QDialog::accept, Qt::QueuedConnection);
            return true;
        });
        QVERIFY(view->PageSetup());
        // 1140 twips are 2011 hundredths of a millimetre and are shown as 2010, therefore 20.10
        // and not 20.11.
        QCOMPARE(shown.left(), 20.10);
        QCOMPARE(shown.top(), 25.40);
        // 2010 hundredths turn back into 1139.5 twips, which rounds to the original 1140.
        QCOMPARE(view->Margins().Left, 1140);
        QCOMPARE(view->Margins().Top, 1440);
        QCOMPARE(view->Margins().Right, 1140);
        QCOMPARE(view->Margins().Bottom, 1440);
    }

    void ReadsAndSavesEachEncodingByteForByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("text");
        // "Старт передачи данных" as the protocol holds it.
        QTest::newRow("Windows-1251, CR LF")
            << QByteArray(
                   "\xD1\xF2\xE0\xF0\xF2\x20\xEF\xE5\xF0\xE5\xE4\xE0\xF7\xE8\x20\xE4\xE0\xED\xED"
                   "\xFB\xF5\r\n>>> STOP VESMAR\r\n")
            << false << QStringLiteral("Старт передачи данных\n>>> STOP VESMAR\n");
        QTest::newRow("UTF-8, LF") << QStringLiteral("Цена товара\nвторая строка").toUtf8() << true
                                   << QStringLiteral("Цена товара\nвторая строка");
        // The text in the viewer holds neither the mark nor the carriage returns, so both must be
        // remembered with the document to be written again.
        QTest::newRow("UTF-8 with BOM, CR LF")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ёж\r\nёлка\r\n").toUtf8() << true
            << QStringLiteral("Ёж\nёлка\n");
        // Plain ASCII is valid in both encodings and is counted as UTF-8.
        QTest::newRow("ASCII") << QByteArray("plain\n") << true << QStringLiteral("plain\n");
        // A cut UTF-8 sequence at the end is no UTF-8: read as Windows-1251.
        QTest::newRow("cut UTF-8") << QByteArray("ab\xD0") << false << QStringLiteral("abР");
    }
    void ReadsAndSavesEachEncodingByteForByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.txt"));
        // Written as raw bytes, without Qt's text mode, so the line ends stay as the row gives
        // them.
        Write(path, bytes);
        CMainFrame frame;
        CPadView* view = frame.OpenDocumentFile(path);
        QVERIFY(view);
        QCOMPARE(view->toPlainText(), text);
        QCOMPARE(view->Encoding().Utf8, utf8);
        QCOMPARE(view->font().family().isEmpty(), false);
        QCOMPARE(view->font().pointSize(), 10);
        // With the original gone, the bytes compared below can only come from Save and not from
        // the file written above.
        QFile::remove(path);
        QVERIFY(view->Save());
        QCOMPARE(Bytes(path), bytes);
    }

    void EditedWindows1251TextKeepsItsEncoding() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.txt"));
        Write(path, QByteArray("\xC0\xC1\r\n"));
        CMainFrame frame;
        CPadView* view = frame.OpenDocumentFile(path);
        // The cursor goes behind the last line break, so the new letters follow the CR LF already
        // in the file.
        view->moveCursor(QTextCursor::End);
        view->insertPlainText(QStringLiteral("Вг"));
        QVERIFY(view->Save());
        // The two new letters are saved as one byte each, C2 and E3, and the old bytes stay
        // untouched.
        QCOMPARE(Bytes(path), QByteArray("\xC0\xC1\r\n\xC2\xE3"));
        // A character Windows-1251 lacks: the file becomes UTF-8, nothing is lost.
        view->insertPlainText(QStringLiteral("€ ✓"));
        QVERIFY(view->Save());
        QVERIFY(view->Encoding().Utf8);
        QVERIFY(Bytes(path).endsWith(QStringLiteral("✓").toUtf8()));
    }

    void MissingFileIsReportedAndOpensNothing() {
        CMainFrame frame;
        // Takes the place of the user at the message box and records it, so the text can be
        // checked afterwards.
        ModalAnswerer answerer;
        QVERIFY(!frame.OpenDocumentFile(QStringLiteral("/nonexistent/file.txt")));
        QCOMPARE(answerer.Seen().size(), 1u);
        QCOMPARE(answerer.Seen()[0].Text,
                 QStringLiteral("Невозможно открыть файл:\n/nonexistent/file.txt"));
        QVERIFY(frame.MdiArea()->subWindowList().isEmpty());
        // The bar belongs to open documents; a failed opening must not bring it up.
        QVERIFY(frame.ProfilesBar()->isHidden());
    }

    void PrintsWithItsMargins() {
        QTemporaryDir dir;
        CMainFrame frame;
        CPadView* view = frame.NewDocument();
        view->setPlainText(QStringLiteral("Строка протокола\n").repeated(200));
        // PDF output goes to a file, so the test needs no printer on the machine.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        view->PrintTo(printer);
        // Printing uses the exact margin, 1140 * 25.4 / 1440 = 20.108 mm, not the 20.10 that the
        // page setup shows.
        QCOMPARE(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 1140 * 25.4 / 1440);
        QVERIFY(Bytes(dir.filePath(QStringLiteral("out.pdf"))).startsWith("%PDF"));
    }

    void FindAndReplace() {
        CMainFrame frame;
        CPadView* view = frame.NewDocument();
        view->setPlainText(QStringLiteral("Гайка, гайка и болт"));
        // With the first flag set, case matters: the capitalised word at position 0 is passed over
        // and the match is at 7, behind the seven characters of "Гайка, ".
        QVERIFY(view->FindNext(QStringLiteral("гайка"), true, false, false));
        QCOMPARE(view->textCursor().selectionStart(), 7);
        // Case is ignored now and both words are replaced, although the search had stopped at the
        // second: the whole text is covered, not the part after the cursor. The replacement is put
        // in as given, without the capital letter.
        QCOMPARE(view->ReplaceAll(QStringLiteral("гайка"), QStringLiteral("шайба"), false, false),
                 2);
        QCOMPARE(view->toPlainText(), QStringLiteral("шайба, шайба и болт"));
        // The last flag asks for whole words, and "бол" occurs only as a part of "болт".
        QCOMPARE(view->ReplaceAll(QStringLiteral("бол"), QStringLiteral("x"), false, true), 0);

        // The find box, driven by the keyboard.
        frame.show();
        view->setFocus();
        ModalAnswerer answerer;
        frame.RunCommand(kCmdReplace);
        // RunCommand has returned while the box is still visible, so the box does not block the
        // frame, and it is found as a child of the frame.
        auto* box = frame.findChild<CFindDialog*>();
        QVERIFY(box && box->isVisible());
        box->What()->setText(QStringLiteral("болт"));
        box->With()->setText(QStringLiteral("винт"));
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            // The ampersand marks the shortcut key and is part of the button's text, so it must be
            // in the comparison.
            if (button->text() == QStringLiteral("Заменить &все"))
                button->click();
        }
        QCOMPARE(view->toPlainText(), QStringLiteral("шайба, шайба и винт"));
    }

    // A child window without a stored place: a share of the MDI area, never
    // below its least size nor beyond the area; once a window of its kind
    // was closed, the size that one had.
    void ChildWindowsOpenAtASizeThatShowsThem() {
        CMainFrame frame;
        frame.resize(1280, 1000);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Measured only after the window is exposed, since the layout gives the MDI area its final
        // size then.
        const QSize room = frame.MdiArea()->viewport()->size();
        struct Case {
            const char* Kind;
            double Width, Height;
            QSize Least, Expected;
        };
        // Half the area is above the least size and is taken as it is. A tenth of a frame 1280 by
        // 1000 is at most 128 by 100, so the least size wins. Twice the area is cut back to the
        // area. The kinds are names of their own, so no remembered size gets in the way.
        const Case cases[] = {
            {"fresh-a", 0.5, 0.5, QSize(100, 100), QSize(room.width() / 2, room.height() / 2)},
            {"fresh-b", 0.1, 0.1, QSize(400, 300), QSize(400, 300)},
            {"fresh-c", 2.0, 2.0, QSize(100, 100), room},
        };
        for (const Case& test : cases)
            QCOMPARE(
                DefaultChildSize(test.Kind, frame.MdiArea(), test.Width, test.Height, test.Least),
                test.Expected);
        // The same call as for the first case now gives the remembered size, which shows that the
        // share counts only until a size is known.
        RememberChildSize(QStringLiteral("fresh-a"), QSize(333, 222));
        QCOMPARE(DefaultChildSize("fresh-a", frame.MdiArea(), 0.5, 0.5, QSize(100, 100)),
                 QSize(333, 222));

        // The viewer: most of the area at first, then the last one's size.
        frame.NewDocument();
        QMdiSubWindow* first = frame.MdiArea()->activeSubWindow();
        QVERIFY(first->width() >= 480 && first->height() >= 320);
        first->resize(700, 450);
        // The size is taken over when the window closes, so the resize has to come before this.
        qobject_cast<CPadFrame*>(first)->CloseAtOnce();
        // The subwindow leaves the list when the event loop has run, hence the polling. The next
        // document must be opened after that.
        QTRY_COMPARE(frame.MdiArea()->subWindowList().size(), 0);
        frame.NewDocument();
        QCOMPARE(frame.MdiArea()->activeSubWindow()->size(), QSize(700, 450));
        qobject_cast<CPadFrame*>(frame.MdiArea()->activeSubWindow())->CloseAtOnce();
    }

    void CloseCommandsAskOrNot() {
        CMainFrame frame;
        frame.show();
        CPadView* view = frame.NewDocument();
        // Inserted at the cursor and not set with setPlainText, which would clear the modified
        // flag that makes the close ask.
        view->insertPlainText(QStringLiteral("изменено"));
        QVERIFY(view->document()->isModified());
        {
            // The platform's close asks; Cancel keeps the window.
            ModalAnswerer answerer({QMessageBox::Cancel});
            frame.RunCommand(kCmdFileClose);
            QCOMPARE(answerer.Seen().size(), 1u);
            QCOMPARE(answerer.Seen()[0].Text, QStringLiteral("Сохранить изменения в Новый1?"));
            // The answer Cancel must leave the document open, as the second half of the test
            // closes the same window.
            QCOMPARE(frame.MdiArea()->subWindowList().size(), 1);
        }
        // "Закрыть" of the actions closes at once.
        ModalAnswerer answerer;
        frame.RunCommand(kCmdRowClose);
        QTRY_COMPARE(frame.MdiArea()->subWindowList().size(), 0);
        // No box was seen although the text is still modified: this command drops the changes
        // without a question.
        QVERIFY(answerer.Seen().empty());
        // The bar goes away with the last document.
        QTRY_VERIFY(frame.ProfilesBar()->isHidden());
    }

    void NewDocumentShowsTheProfilesBarAndMaximisesWithMaxiMdi() {
        // Set before the frame is made, so that the setting is in force whenever the frame looks
        // at it.
        AppSettings().MaxiMDI = 1;
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.ProfilesBar()->isHidden());
        frame.RunCommand(kCmdFileNew);
        // The bar is hidden while no document is open and comes up with the first one.
        QVERIFY(!frame.ProfilesBar()->isHidden());
        QMdiSubWindow* window = frame.MdiArea()->activeSubWindow();
        QVERIFY(window && window->isMaximized());
        QCOMPARE(window->windowTitle(), QStringLiteral("Новый1"));
    }

private:
    std::unique_ptr<OwnSettingsFile> m_file;
};

QTEST_MAIN(TextViewerTest)
#include "TextViewerTest.moc"
