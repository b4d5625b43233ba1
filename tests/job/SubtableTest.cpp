// COMPLEX jobs: orders (the master table) with their order lines (the
// subtable). A new order gets a new number in the destination ("+1") and its
// lines take that number through "#ID"; the subtable condition selects the
// lines of the current order only. The runs insert, update and delete lines
// with their orders and run the subtable's event commands; a failing step of
// an order takes its lines back: by undo statements, latest first, without
// transactions, by the rollback with them (MariaDB).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/JobRun.h"

namespace vesmar::test {
namespace {

bool UsesTransactions(Dbms dbms) {
    return dbms == Dbms::MariaDb;
}

// The source and destination databases of the orders pipeline. The
// destination holds order Z-1 (number 7, region 2, outside the job's
// condition) with its line 900 before the first run.
class OrdersDatabases {
public:
    explicit OrdersDatabases(Dbms dest) {
        Source = FreshDatabase(Dbms::Sqlite, Dir);
        Dest = FreshDatabase(dest, Dir);
        if (Dest.empty())
            return;
        ExecSql(Source,
                {"create table src_orders (order_no varchar(10) not null, customer varchar(40), "
                 "region integer)",
                 "create unique index src_orders_no on src_orders (order_no)",
                 "create table src_lines (line_id integer not null, order_no varchar(10), "
                 "item varchar(40), qty integer)",
                 "create unique index src_lines_id on src_lines (line_id)",
                 "insert into src_orders values ('A-1', 'Ромашка', 1)",
                 "insert into src_orders values ('B-1', 'Василёк', 1)",
                 "insert into src_lines values (101, 'A-1', 'Болт', 10)",
                 "insert into src_lines values (102, 'A-1', 'Гайка', 20)",
                 "insert into src_lines values (103, 'A-1', 'Шайба', 30)",
                 "insert into src_lines values (201, 'B-1', 'Винт', 5)",
                 "insert into src_lines values (202, 'B-1', 'Дюбель', 6)"});
        ExecSql(Dest,
                {"create table orders (id integer not null, order_no varchar(10) not null, "
                 "customer varchar(40), region integer)",
                 "create unique index orders_no on orders (order_no)",
                 "create table order_lines (line_id integer not null, order_id integer not null, "
                 "item varchar(40), qty integer, pos integer)",
                 "create unique index order_lines_id on order_lines (line_id)",
                 "create table audit (ev varchar(4), num integer)",
                 "create table end_lock (order_no varchar(10) not null)",
                 "create unique index end_lock_no on end_lock (order_no)",
                 "create table delete_lock (order_no varchar(10) not null)",
                 "create unique index delete_lock_no on delete_lock (order_no)",
                 "create table line_lock (line_id integer not null)",
                 "create unique index line_lock_id on line_lock (line_id)",
                 "insert into orders values (7, 'Z-1', 'Склад', 2)",
                 "insert into order_lines values (900, 7, 'Поддон', 1, 0)"});
    }

    // A FULL job over the orders of region 1 with a FULL subtable. Every
    // event writes into the audit table; a subtable OnEnd, an order's
    // OnDelete and a line's OnInsert fail for the orders and lines that
    // end_lock, delete_lock and line_lock hold.
    static JobText Job() {
        JobText job;
        job.Name = "Заказы";
        job.Schema = "COMPLEX";
        job.Process = "FULL";
        job.Source = "select order_no, customer, region from src_orders order by order_no";
        job.Message = "Заказ $ORDER_NO";
        job.Table = "orders";
        job.Condition = "region = 1";
        job.Columns = "N:ID=+1";
        job.Commands =
            "OnInsert(insert into audit (ev, num) values ('I', #ID))\r\n"
            "OnDelete(insert into audit (ev, num) values ('D', #ID); "
            "insert into delete_lock (order_no) values (#ORDER_NO))\r\n"
            "ReInsert(delete from audit where ev = 'I' and num = #ID)";
        job.SubSql =
            "select line_id, item, qty from src_lines where order_no = $ORDER_NO order by line_id";
        job.SubProcess = "FULL";
        job.SubTable = "order_lines";
        job.SubCondition = "order_id = #ID";
        // POS numbers the lines of the whole subtable.
        job.SubColumns = "ORDER_ID=#ID; N:POS=+1";
        job.SubCommands =
            "OnStart(insert into audit (ev, num) values ('LS', #ID))\r\n"
            "OnEnd(insert into audit (ev, num) values ('LE', #ID); "
            "insert into end_lock (order_no) values (#ORDER_NO))\r\n"
            "OnInsert(insert into audit (ev, num) values ('LI', !LINE_ID); "
            "insert into line_lock (line_id) values (!LINE_ID))\r\n"
            "OnUpdate(insert into audit (ev, num) values ('LU', !LINE_ID))\r\n"
            "OnDelete(insert into audit (ev, num) values ('LD', !LINE_ID))\r\n"
            "ReInsert(delete from audit where ev = 'LI' and num = !LINE_ID)\r\n"
            "ReDelete(delete from audit where ev = 'LD' and num = !LINE_ID)";
        return job;
    }

    RunResult Run(ScriptedFeedback* feedback = nullptr, const JobText& job = Job()) const {
        RunOptions options;
        options.TraceOpr = 1;
        options.Feedback = feedback;
        return RunPipelineText(Dir, PipelineText("", Source, Dest, {job}), options);
    }

    Rows Orders() const {
        return QueryRows(Dest,
                         "select id, order_no, customer, region from orders order by id, "
                         "order_no");
    }
    Rows Lines() const {
        return QueryRows(Dest,
                         "select line_id, order_id, item, qty from order_lines "
                         "order by line_id");
    }
    // The audit rows a run wrote, sorted; the table is emptied.
    Rows TakeAudit() const {
        Rows rows = QueryRows(Dest, "select ev, num from audit order by ev, num");
        ExecSql(Dest, {"delete from audit"});
        return rows;
    }

    TempDir Dir;
    std::string Source;
    std::string Dest;
};

class SubtableTest : public ::testing::TestWithParam<Dbms> {};

TEST_P(SubtableTest, CopiesOrdersWithTheirLines) {
    OrdersDatabases db(GetParam());
    ASSERT_FALSE(db.Dest.empty());

    // First run: both orders are new; each takes the next number and its
    // three and two lines are inserted under it.
    RunResult run = db.Run();
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
    EXPECT_EQ(db.Orders(), (Rows{{"7", "Z-1", "Склад", "2"},
                                 {"8", "A-1", "Ромашка", "1"},
                                 {"9", "B-1", "Василёк", "1"}}));
    EXPECT_EQ(db.Lines(), (Rows{{"101", "8", "Болт", "10"},
                                {"102", "8", "Гайка", "20"},
                                {"103", "8", "Шайба", "30"},
                                {"201", "9", "Винт", "5"},
                                {"202", "9", "Дюбель", "6"},
                                {"900", "7", "Поддон", "1"}}));
    EXPECT_EQ(
        QueryRows(db.Dest, "select line_id, pos from order_lines order by line_id"),
        (Rows{{"101", "1"}, {"102", "2"}, {"103", "3"}, {"201", "4"}, {"202", "5"}, {"900", "0"}}));
    EXPECT_EQ(db.TakeAudit(), (Rows{{"I", "8"},
                                    {"I", "9"},
                                    {"LE", "8"},
                                    {"LE", "9"},
                                    {"LI", "101"},
                                    {"LI", "102"},
                                    {"LI", "103"},
                                    {"LI", "201"},
                                    {"LI", "202"},
                                    {"LS", "8"},
                                    {"LS", "9"}}));
    EXPECT_EQ(run.Messages,
              (std::vector<std::string>{"Добавлен: Заказ A-1", "Добавлен: Заказ B-1"}));
    EXPECT_EQ(TraceEntries(run.Protocol, "SQL INSERT:\n"),
              (std::vector<std::string>{
                  "insert into orders (id,order_no,customer,region) values (8,'A-1','Ромашка',1)",
                  "insert into order_lines (line_id,order_id,item,qty,pos) values "
                  "(101,8,'Болт',10,1)",
                  "insert into order_lines (line_id,order_id,item,qty,pos) values "
                  "(102,8,'Гайка',20,2)",
                  "insert into order_lines (line_id,order_id,item,qty,pos) values "
                  "(103,8,'Шайба',30,3)",
                  "insert into orders (id,order_no,customer,region) values (9,'B-1','Василёк',1)",
                  "insert into order_lines (line_id,order_id,item,qty,pos) values "
                  "(201,9,'Винт',5,4)",
                  "insert into order_lines (line_id,order_id,item,qty,pos) values "
                  "(202,9,'Дюбель',6,5)"}))
        << run.Protocol;

    // Second run: line 102 changed and line 202 left the source. The orders
    // are unchanged and the other lines cost no statement.
    ExecSql(db.Source, {"update src_lines set qty = 25 where line_id = 102",
                        "delete from src_lines where "
                        "line_id = 202"});
    run = db.Run();
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
    EXPECT_EQ(db.Lines(), (Rows{{"101", "8", "Болт", "10"},
                                {"102", "8", "Гайка", "25"},
                                {"103", "8", "Шайба", "30"},
                                {"201", "9", "Винт", "5"},
                                {"900", "7", "Поддон", "1"}}));
    EXPECT_EQ(db.TakeAudit(), (Rows{{"LD", "202"}, {"LU", "102"}}));
    EXPECT_EQ(TraceEntries(run.Protocol, "SQL UPDATE:\n"),
              (std::vector<std::string>{
                  "update order_lines set order_id=8,item='Гайка',qty=25 where line_id=102"}));
    EXPECT_EQ(TraceEntries(run.Protocol, "SQL DELETE:\n"),
              (std::vector<std::string>{"delete from order_lines where line_id=202"}));
    EXPECT_TRUE(TraceEntries(run.Protocol, "SQL INSERT:\n").empty()) << run.Protocol;
    EXPECT_TRUE(run.Messages.empty());

    // Third run: order B-1 left the source. Its line goes before it; order
    // Z-1 lies outside the condition and keeps its line.
    ExecSql(db.Source, {"delete from src_orders where order_no = 'B-1'",
                        "delete from src_lines where "
                        "order_no = 'B-1'"});
    run = db.Run();
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(db.Orders(), (Rows{{"7", "Z-1", "Склад", "2"}, {"8", "A-1", "Ромашка", "1"}}));
    EXPECT_EQ(db.Lines(), (Rows{{"101", "8", "Болт", "10"},
                                {"102", "8", "Гайка", "25"},
                                {"103", "8", "Шайба", "30"},
                                {"900", "7", "Поддон", "1"}}));
    EXPECT_EQ(db.TakeAudit(), (Rows{{"D", "9"}, {"LD", "201"}}));
    EXPECT_EQ(TraceEntries(run.Protocol, "SQL DELETE:\n"),
              (std::vector<std::string>{"delete from order_lines where line_id=201",
                                        "delete from orders where order_no='B-1'"}));
    EXPECT_EQ(run.Messages, (std::vector<std::string>{"Удален: Заказ B-1"}));
}

// Without a subtable condition no destination line belongs to an order: an
// order that leaves the source goes alone, and the lines of every order stay.
TEST_P(SubtableTest, WithoutConditionLinesStayWhenTheirOrderGoes) {
    OrdersDatabases db(GetParam());
    ASSERT_FALSE(db.Dest.empty());
    JobText job = OrdersDatabases::Job();
    job.SubCondition.clear();
    RunResult run = db.Run(nullptr, job);
    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    ExecSql(db.Source, {"delete from src_orders where order_no = 'B-1'",
                        "delete from src_lines where "
                        "order_no = 'B-1'"});
    run = db.Run(nullptr, job);

    EXPECT_EQ(run.Outcome.Errors, 0) << run.Protocol;
    EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
    EXPECT_EQ(db.Orders(), (Rows{{"7", "Z-1", "Склад", "2"}, {"8", "A-1", "Ромашка", "1"}}));
    EXPECT_EQ(db.Lines(), (Rows{{"101", "8", "Болт", "10"},
                                {"102", "8", "Гайка", "20"},
                                {"103", "8", "Шайба", "30"},
                                {"201", "9", "Винт", "5"},
                                {"202", "9", "Дюбель", "6"},
                                {"900", "7", "Поддон", "1"}}));
    EXPECT_EQ(TraceEntries(run.Protocol, "SQL DELETE:\n"),
              (std::vector<std::string>{"delete from orders where order_no='B-1'"}));
    EXPECT_EQ(run.Messages, (std::vector<std::string>{"Удален: Заказ B-1"}));
}

// A failing step of an order: the lines it changed are taken back and the
// order counts as one error; the other orders go through.
struct FailureCase {
    const char* Label;
    std::vector<std::string> DestSetup;
    const char* FailingOrder;
    Rows Orders;
    Rows Lines;
    // The audit rows without and with transactions: a command that failed
    // after its first statement, and a subtable OnStart, have no reverse.
    Rows Audit;
    Rows AuditWithTransactions;
    // The DELETEs of the run without and with transactions, in the order
    // they ran.
    std::vector<std::string> Deletes;
    std::vector<std::string> DeletesWithTransactions;
    // Lines of order C-1 inserted again without transactions, latest first.
    std::vector<std::string> Reinserts;
    // The second line of the progress window while the lines are taken
    // back without transactions.
    std::vector<std::string> RestoreTexts;
};

std::vector<std::string> ReinsertedLines(const std::string& protocol) {
    std::vector<std::string> found;
    for (const std::string& entry : TraceEntries(protocol, "SQL INSERT:\n")) {
        if (entry.find("into order_lines") != std::string::npos &&
            entry.find("values (30") != std::string::npos) {
            found.push_back(entry);
        }
    }
    return found;
}

TEST_P(SubtableTest, FailingStepTakesTheOrdersLinesBack) {
    const bool transactions = UsesTransactions(GetParam());
    const Rows newOrders = {{"7", "Z-1", "Склад", "2"}, {"8", "B-1", "Василёк", "1"}};
    const FailureCase cases[] = {
        {"third line fails",
         // Line 103 already belongs to order Z-1: its insert for A-1 fails.
         {"insert into order_lines values (103, 7, 'Чужая', 3, 1)"},
         "A-1",
         newOrders,
         {{"103", "7", "Чужая", "3"},
          {"201", "8", "Винт", "5"},
          {"202", "8", "Дюбель", "6"},
          {"900", "7", "Поддон", "1"}},
         {{"I", "8"}, {"LE", "8"}, {"LI", "201"}, {"LI", "202"}, {"LS", "8"}, {"LS", "8"}},
         {{"I", "8"}, {"LE", "8"}, {"LI", "201"}, {"LI", "202"}, {"LS", "8"}},
         {"delete from order_lines where line_id=102", "delete from order_lines where line_id=101",
          "delete from orders where order_no='A-1'"},
         {},
         {},
         {"Субтаблица: Откат строки  2", "Субтаблица: Откат строки  1"}},
        {"end command of the lines fails",
         {"insert into end_lock values ('A-1')"},
         "A-1",
         newOrders,
         {{"201", "8", "Винт", "5"}, {"202", "8", "Дюбель", "6"}, {"900", "7", "Поддон", "1"}},
         {{"I", "8"},
          {"LE", "8"},
          {"LE", "8"},
          {"LI", "201"},
          {"LI", "202"},
          {"LS", "8"},
          {"LS", "8"}},
         {{"I", "8"}, {"LE", "8"}, {"LI", "201"}, {"LI", "202"}, {"LS", "8"}},
         {"delete from order_lines where line_id=103", "delete from order_lines where line_id=102",
          "delete from order_lines where line_id=101", "delete from orders where order_no='A-1'"},
         {},
         {},
         {"Субтаблица: Откат строки  3", "Субтаблица: Откат строки  2",
          "Субтаблица: Откат строки  1"}},
        {"OnInsert of a line fails",
         // The lines go on without commands, and at the end all are taken back.
         {"insert into line_lock values (102)"},
         "A-1",
         newOrders,
         {{"201", "8", "Винт", "5"}, {"202", "8", "Дюбель", "6"}, {"900", "7", "Поддон", "1"}},
         {{"I", "8"},
          {"LE", "8"},
          {"LI", "102"},
          {"LI", "201"},
          {"LI", "202"},
          {"LS", "8"},
          {"LS", "8"}},
         {{"I", "8"}, {"LE", "8"}, {"LI", "201"}, {"LI", "202"}, {"LS", "8"}},
         {"delete from order_lines where line_id=103", "delete from order_lines where line_id=102",
          "delete from order_lines where line_id=101", "delete from orders where order_no='A-1'"},
         {},
         {},
         // Line 1 gives its command back when line 2's fails.
         {"Субтаблица: Откат строки  1", "Субтаблица: Откат строки  3",
          "Субтаблица: Откат строки  2", "Субтаблица: Откат строки  1"}},
        {"OnDelete of a leaving order fails",
         // Order C-1 left the source; its OnDelete fails after its lines went.
         {"insert into orders values (5, 'C-1', 'Лютик', 1)",
          "insert into order_lines values (301, 5, 'Скоба', 7, 1)",
          "insert into order_lines values (302, 5, 'Шуруп', 4, 2)",
          "insert into delete_lock values ('C-1')"},
         "C-1",
         {{"5", "C-1", "Лютик", "1"},
          {"7", "Z-1", "Склад", "2"},
          {"8", "A-1", "Ромашка", "1"},
          {"9", "B-1", "Василёк", "1"}},
         {{"101", "8", "Болт", "10"},
          {"102", "8", "Гайка", "20"},
          {"103", "8", "Шайба", "30"},
          {"201", "9", "Винт", "5"},
          {"202", "9", "Дюбель", "6"},
          {"301", "5", "Скоба", "7"},
          {"302", "5", "Шуруп", "4"},
          {"900", "7", "Поддон", "1"}},
         {{"D", "5"},
          {"I", "8"},
          {"I", "9"},
          {"LE", "8"},
          {"LE", "9"},
          {"LI", "101"},
          {"LI", "102"},
          {"LI", "103"},
          {"LI", "201"},
          {"LI", "202"},
          {"LS", "8"},
          {"LS", "9"}},
         {{"I", "8"},
          {"I", "9"},
          {"LE", "8"},
          {"LE", "9"},
          {"LI", "101"},
          {"LI", "102"},
          {"LI", "103"},
          {"LI", "201"},
          {"LI", "202"},
          {"LS", "8"},
          {"LS", "9"}},
         {"delete from order_lines where line_id=301", "delete from order_lines where line_id=302"},
         {"delete from order_lines where line_id=301", "delete from order_lines where line_id=302"},
         {"insert into order_lines (line_id,order_id,item,qty,pos) values (302,5,'Шуруп',4,2)",
          "insert into order_lines (line_id,order_id,item,qty,pos) values (301,5,'Скоба',7,1)"},
         {"Субтаблица: Восстановление строки  2", "Субтаблица: Восстановление строки  1"}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.Label);
        OrdersDatabases db(GetParam());
        ASSERT_FALSE(db.Dest.empty());
        ExecSql(db.Dest, c.DestSetup);
        ScriptedFeedback feedback;
        const RunResult run = db.Run(&feedback);

        EXPECT_EQ(run.Result, 1);
        EXPECT_EQ(run.Outcome.FailedPreparations, 0) << run.Protocol;
        EXPECT_EQ(run.Outcome.Errors, 1) << run.Protocol;
        EXPECT_EQ(run.Outcome.Warnings, 0) << run.Protocol;
        EXPECT_NE(run.Protocol.find("Заказ " + std::string(c.FailingOrder) + ":\n"),
                  std::string::npos)
            << run.Protocol;
        EXPECT_EQ(db.Orders(), c.Orders);
        EXPECT_EQ(db.Lines(), c.Lines);
        EXPECT_EQ(db.TakeAudit(), transactions ? c.AuditWithTransactions : c.Audit);
        EXPECT_EQ(TraceEntries(run.Protocol, "SQL DELETE:\n"),
                  transactions ? c.DeletesWithTransactions : c.Deletes)
            << run.Protocol;
        EXPECT_EQ(ReinsertedLines(run.Protocol),
                  transactions ? std::vector<std::string>{} : c.Reinserts);
        std::vector<std::string> restoreTexts;
        for (const std::string& text : feedback.SecondLines) {
            if (text.rfind("Субтаблица: Откат", 0) == 0 ||
                text.rfind("Субтаблица: Восстановление", 0) == 0) {
                restoreTexts.push_back(text);
            }
        }
        EXPECT_EQ(restoreTexts, transactions ? std::vector<std::string>{} : c.RestoreTexts);
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, SubtableTest, ::testing::ValuesIn(AllDbms()),
                         [](const ::testing::TestParamInfo<Dbms>& info) {
                             return std::string(DbmsName(info.param));
                         });

}  // namespace
}  // namespace vesmar::test
