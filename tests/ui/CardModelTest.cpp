// The card's model: what a save writes where, and connection strings that
// survive a load and a save.

#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QThread>

#include "UiTestSupport.h"
#include "app/SettingsStore.h"
#include "engine/pipeline/PipelineFile.h"
#include "ui/CardModel.h"

using namespace vesmar;
using namespace vesmar::test;

namespace {

// A job that copies all of `goods` into `table`. The table `goods` has to exist only where the
// pipeline is run, as in DriverStringsSurviveASave; the other tests just need a job to store.
_VSM_INFO CopyJob(const char* name, const char* table) {
    _VSM_INFO job;
    job.Name = name;
    job.Schema = kCopy;
    job.Source = "select * from goods";
    job.Table = table;
    job.Process = kCreate;
    return job;
}

}  // namespace

// The tests set the model's fields directly, so after a first save or a load they raise
// EntryChanged or ContentChanged by hand; Save goes by these flags to choose between the registry
// entry and the pipeline file. MakeNew raises both. UseOwnSettings comes first in each test,
// before AppSettings() or the store is touched.
class CardModelTest : public QObject {
    Q_OBJECT

private slots:
    void NewCardCreatesEntryOnce() {
        TempDir dir;
        UseOwnSettings(dir);
        AppSettings().Pipelines.resize(2);  // two registered before

        CCardModel card;
        card.MakeNew();
        card.File = "new.ppl";
        // The name stands last in the stored value "1,new.ppl,Новый, с запятой", so its own comma
        // is kept as it is.
        card.Name = "Новый, с запятой";
        card.Type = 1;
        card.Source.Dsn = "src";
        card.Dest.Dsn = "dst";
        CCardModel::Failure failure;
        QVERIFY(card.Save(failure));
        QCOMPARE(card.EntryIndex, 2);
        QCOMPARE(StoredPipelineValue("Count"), QString("3"));
        QCOMPARE(StoredPipelineValue("PPL2"), QString("1,new.ppl,Новый, с запятой"));
        QVERIFY(!card.IsNew && !card.EntryChanged && !card.ContentChanged);

        // The second save rewrites the entry, not the count.
        AppSettings().Pipelines.resize(3);
        card.Name = "Другое";
        card.EntryChanged = true;
        QVERIFY(card.Save(failure));
        // The index from the first save is kept, so PPL2 is rewritten and no PPL3 is added.
        QCOMPARE(card.EntryIndex, 2);
        QCOMPARE(StoredPipelineValue("Count"), QString("3"));
        QCOMPARE(StoredPipelineValue("PPL2"), QString("1,new.ppl,Другое"));
    }

    void OnlyTheChangedGroupIsWritten() {
        TempDir dir;
        UseOwnSettings(dir);
        CCardModel card;
        card.MakeNew();
        card.File = "a.ppl";
        card.Name = "A";
        card.Source.Dsn = "src";
        card.Source.Uid = "u";
        card.Source.Pwd = "secret";
        card.Jobs.push_back(CopyJob("job", "t"));
        CCardModel::Failure failure;
        QVERIFY(card.Save(failure));
        const std::string path = dir.File("a.ppl");
        const std::string first = ReadFileBytes(path);
        // The password goes to the file under the VSMX1 mark and not as typed. The load at the end
        // of this test has to give "secret" back.
        QVERIFY(first.find("secret") == std::string::npos);
        QVERIFY(first.find("VSMX1") != std::string::npos);

        // Name only: the entry, not the file.
        card.Name = "B";
        card.EntryChanged = true;
        QVERIFY(card.Save(failure));
        QCOMPARE(ReadFileBytes(path), first);
        QCOMPARE(StoredPipelineValue("PPL0"), QString("0,a.ppl,B"));

        // UID only: the file, not the entry.
        QSettings(SettingsFilePath(), QSettings::IniFormat)
            .setValue(QString(kPipelineGroup) + "/PPL0", "marker");
        card.Source.Uid = "other";
        card.ContentChanged = true;
        QVERIFY(card.Save(failure));
        QVERIFY(ReadFileBytes(path) != first);
        // The marker was put into the store behind the model's back. Had Save written the entry
        // again, PPL0 would read "0,a.ppl,B".
        QCOMPARE(StoredPipelineValue("PPL0"), QString("marker"));

        // A second model knows nothing but the file name, so what it shows after Load comes from
        // the file.
        CCardModel again;
        again.File = "a.ppl";
        QVERIFY(again.Load(failure));
        QCOMPARE(again.Source.Uid, std::string("other"));
        QCOMPARE(again.Source.Pwd, std::string("secret"));
    }

    void SaveRefusesEmptyNames() {
        TempDir dir;
        UseOwnSettings(dir);
        CCardModel card;
        card.MakeNew();
        CCardModel::Failure failure;
        // The file name is checked before the pipeline name: with both empty the code is 10, and
        // with File filled in the empty Name gives 9.
        QVERIFY(!card.Save(failure));
        QCOMPARE(failure.Code, 10u);
        card.File = "x.ppl";
        QVERIFY(!card.Save(failure));
        QCOMPARE(failure.Code, 9u);
        // A refused save keeps both flags raised, so the next save still writes both parts.
        QVERIFY(card.EntryChanged && card.ContentChanged);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(dir.File("x.ppl"))));

        // A folder that cannot be written: code 23, the store untouched.
        card.Name = "X";
        AppSettings().DirPpl = dir.File("missing") + "/";
        QVERIFY(!card.Save(failure));
        QCOMPARE(failure.Code, 23u);
        // The file is written ahead of the entry, so its failure leaves no Count in the store.
        QVERIFY(StoredPipelineValue("Count").isEmpty());
        QVERIFY(card.EntryChanged && card.ContentChanged);
    }

    void LoadFailureEmptiesTheCard() {
        TempDir dir;
        UseOwnSettings(dir);
        CCardModel card;
        card.File = "none.ppl";
        // Leftover content that a failed load has to clear, so that the card never shows another
        // pipeline's jobs under this file name.
        card.Jobs.push_back(CopyJob("j", "t"));
        card.Parameters = "char A(a)";
        CCardModel::Failure failure;
        QVERIFY(!card.Load(failure));
        QCOMPARE(failure.Code, 21u);
        QVERIFY(QString::fromStdString(failure.Text).contains("none.ppl"));
        QVERIFY(card.Jobs.empty() && card.Parameters.empty());
    }

    // A pipeline whose strings name a driver and a database file: after a
    // change of one job and a save the strings are the same bytes, and the
    // pipeline still runs.
    void DriverStringsSurviveASave() {
        TempDir dir;
        UseOwnSettings(dir);
        const std::string source = "DRIVER=SQLite3;Database=" + dir.File("src.db");
        const std::string dest = "DRIVER=SQLite3;Database=" + dir.File("dst.db") + ";Timeout=2000";
        ExecSql(source, {"create table goods (id integer primary key, name varchar(20))",
                         "insert into goods values (1, 'a')", "insert into goods values (2, 'b')"});
        _PPL_INFO pipeline;
        pipeline.SourceConnect = source;
        pipeline.DestConnect = dest;
        pipeline.Jobs.push_back(CopyJob("copy", "goods_old"));
        QVERIFY(WritePipeline(dir.File("drv.ppl"), "drv", pipeline));
        const std::string before = ReadFileBytes(dir.File("drv.ppl"));

        CCardModel card;
        card.File = "drv.ppl";
        CCardModel::Failure failure;
        QVERIFY(card.Load(failure));
        // The whole string is kept in Other instead of being split into Dsn, Uid and Pwd, so the
        // save can write back the same bytes.
        QCOMPARE(card.Source.Other, source);
        card.Jobs[0].Table = "goods_copy";
        card.ContentChanged = true;
        // Save refuses an empty name, and only File was set before the load.
        card.Name = "drv";
        QVERIFY(card.Save(failure));

        _PPL_INFO saved;
        QVERIFY(ReadPipeline(dir.File("drv.ppl"), saved));
        QCOMPARE(saved.SourceConnect, source);
        QCOMPARE(saved.DestConnect, dest);
        const std::string after = ReadFileBytes(dir.File("drv.ppl"));
        // Both strings have to stand on neighbouring lines in this order, each in parentheses and
        // ended by CR LF, before the save and after it.
        const std::string line = "Source(" + source + ")\r\nDestination(" + dest + ")\r\n";
        QVERIFY(before.find(line) != std::string::npos);
        QVERIFY(after.find(line) != std::string::npos);

        QCOMPARE(RunVesmar(dir.File("drv.ppl")), 0);
        // The job was renamed from goods_old to goods_copy in the card, so rows found here also
        // show that the saved change is what ran.
        QCOMPARE(QueryRows(dest, "select id, name from goods_copy order by id"),
                 (std::vector<std::vector<std::string>>{{"1", "a"}, {"2", "b"}}));
    }
};

// The model needs no widgets, so a QCoreApplication is enough and no display is required.
QTEST_GUILESS_MAIN(CardModelTest)
#include "CardModelTest.moc"
