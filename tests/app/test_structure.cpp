// The shape of the source tree: which folder may include which, where the platform's
// headers may appear, that services never include screens, that a class is defined in
// one file and that the folders of a library include each other in one direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kFolders = {"platform", "core",      "setup",   "labels",    "dbadmin", "imports",
                                           "orders",   "receiving", "reports", "inventory", "despatch"};

// Headers of the platform's outside libraries that only platform/ may include.
bool isPlatformOnlyHeader(const std::string &inc)
{
    static const std::regex re(R"(^(libpq-fe\.h|libpq/.*|postgresql/.*|xlsxwriter\.h|xlsxwriter/.*|QtPrintSupport(/.*)?|QPrinter|QPrinterInfo|QPrintDialog|QPrintPreviewDialog|QPrintPreviewWidget|QPageSetupDialog|QPrintEngine|QAbstractPrintDialog)$)");
    return std::regex_match(inc, re);
}

std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Include {
    std::string target;
    int line;
};

std::vector<Include> includesOf(const fs::path &file)
{
    static const std::regex re(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::smatch m;
        if (std::regex_search(line, m, re))
            out.push_back({m[1].str(), n});
    }
    return out;
}

} // namespace

// An include from one folder of a library into another that runs against the rest and
// stays, with why.
struct TFolderEdgeThatStays {
    std::string from;
    std::string to;
    std::string why;
};

// What a tree may hold beyond the rules: the source tree's own list is TreeRules().
struct TStructureRules {
    std::vector<TFolderEdgeThatStays> edgesThatStay;
};

// Classes split over several files by family on purpose: the session object's members by
// what they serve (look-ups, master data, stock forwards ...) and the workbook reports'
// by the report.
const std::set<std::string> kSplitOnPurpose = {"TCore", "TFlexCelReports"};

// The units that assemble a library (its screens' registration, core's main window) build
// on all of its folders and belong to none of them.
bool isAssembly(const std::string &unitName)
{
    static const std::regex re(R"((^|/)u\w*Registration$|^core/shell/uMainWindowSetup$)");
    return std::regex_search(unitName, re);
}

// The checks over one source tree; a test of its own runs them on a planted fault.
struct TStructureReport {
    std::vector<std::string> faults;
    std::map<std::pair<std::string, std::string>, int> folderEdges; // "orders/allocation" -> "orders/records"
};

TStructureReport CheckStructure(const fs::path &root, const TStructureRules &rules = {})
{
    TStructureReport report;
    // What each folder builds on, read from its CMakeLists (the build uses the same lines).
    std::map<std::string, std::set<std::string>> direct;
    static const std::regex libRe(R"(zarn5_folder_library\(\s*(\w+)\s+DEPENDS([^)]*)\))");
    for (const auto &f : kFolders) {
        const fs::path cm = root / f / "CMakeLists.txt";
        if (!fs::exists(cm))
            continue;
        const std::string text = readFile(cm);
        std::smatch m;
        if (!std::regex_search(text, m, libRe)) {
            report.faults.push_back(cm.string() + ": no zarn5_folder_library line");
            continue;
        }
        std::istringstream deps(m[2].str());
        std::string d;
        direct[f];
        while (deps >> d)
            if (std::find(kFolders.begin(), kFolders.end(), d) != kFolders.end())
                direct[f].insert(d);
    }
    std::map<std::string, std::set<std::string>> sees;
    std::function<std::set<std::string>(const std::string &, int)> closure = [&](const std::string &f, int depth) {
        std::set<std::string> s{f};
        if (depth > 20) {
            report.faults.push_back("folder dependencies form a circle at " + f);
            return s;
        }
        for (const auto &d : direct[f]) {
            const auto sub = closure(d, depth + 1);
            s.insert(sub.begin(), sub.end());
        }
        return s;
    };
    for (const auto &[f, _] : direct)
        sees[f] = closure(f, 0);

    struct Unit {
        std::string folder;  // the library: top folder of the source tree
        std::string feature; // its feature folder ("orders/allocation"), or the library's top
        std::set<std::string> includes;
    };
    std::map<std::string, Unit> units; // "core/db/uDatabasePG" -> unit, every library's product code
    std::map<std::string, std::set<std::string>> memberFiles; // "TCore" -> the .cpp files defining its members

    auto checkTree = [&](const fs::path &dir, const std::string &treeOwner, bool isTest) {
        if (!fs::exists(dir))
            return;
        for (const auto &e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file())
                continue;
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string rel = fs::relative(e.path(), root).generic_string();
            const std::string stem = e.path().stem().string();
            // A benchmark named after a folder (bench_labels) builds on that folder.
            std::string owner = treeOwner;
            if (rel.rfind("bench/", 0) == 0)
                for (const auto &f : kFolders)
                    if (stem == "bench_" + f)
                        owner = f;
            std::string text;
            bool isService = false;
            if (owner == "platform" && !isTest)
                isService = true;
            else if (owner == "core" && !isTest) {
                static const std::regex svcFolders(R"(^core/(util|db|business|stock)/)");
                isService = std::regex_search(rel, svcFolders) || stem == "udmMain";
            } else if (!isTest && owner != "app" && stem.rfind("ufrm", 0) != 0) {
                fs::path header = e.path();
                header.replace_extension(".h");
                static const std::regex svcClass(R"(class\s+TC[A-Z]\w*)");
                isService = fs::exists(header) && std::regex_search(readFile(header), svcClass);
            }
            for (const auto &inc : includesOf(e.path())) {
                const std::string where = rel + ":" + std::to_string(inc.line) + ": ";
                const auto slash = inc.target.find('/');
                const std::string top = slash == std::string::npos ? "" : inc.target.substr(0, slash);
                if (std::find(kFolders.begin(), kFolders.end(), top) != kFolders.end()) {
                    if (owner != "app" && !sees[owner].count(top))
                        report.faults.push_back(where + owner + " does not build on " + top + " (" + inc.target + ")");
                } else if (top == "app") {
                    report.faults.push_back(where + "nothing includes app/ (" + inc.target + ")");
                }
                // The test harness and benchmarks may talk to the server directly.
                const bool harnessPq = isTest && inc.target.rfind("libpq", 0) == 0;
                // The workbook benchmark compares the writer with libxlsxwriter alone.
                const bool benchXlsx = rel.rfind("bench/", 0) == 0 && inc.target.rfind("xlsxwriter", 0) == 0;
                if (owner != "platform" && isPlatformOnlyHeader(inc.target) && !harnessPq && !benchXlsx)
                    report.faults.push_back(where + "only platform/ includes " + inc.target);
                const std::string incStem = fs::path(inc.target).stem().string();
                if (isService && incStem.rfind("ufrm", 0) == 0)
                    report.faults.push_back(where + "a service unit includes the screen " + inc.target);
            }
            // Where each class's members are defined: "Type TClass::Member(" at a line's start.
            if (!isTest && ext == ".cpp" && rel.rfind("bench/", 0) != 0) {
                static const std::regex def(R"(^(?:[^\s(/#][^(]*?[\s*&])?((?:[A-Za-z_]\w*(?:<[^<>()]*>)?::)+)(?:~?\w+|operator\W+)\s*\()");
                std::ifstream in(e.path());
                std::string line;
                while (std::getline(in, line)) {
                    std::smatch m;
                    if (!std::regex_search(line, m, def))
                        continue;
                    const std::string owner = m[1].str().substr(0, m[1].length() - 2);
                    const std::string last = owner.substr(owner.rfind(':') == std::string::npos ? 0 : owner.rfind(':') + 1);
                    // Namespaces are lower case; classes start with a capital.
                    if (!last.empty() && std::isupper(static_cast<unsigned char>(last[0])))
                        memberFiles[owner].insert(rel);
                }
            }
            // Screens leave their writes to services, in every library.
            if (!isTest && stem.rfind("ufrm", 0) == 0 && ext == ".cpp") {
                static const std::regex write(R"(\b(insert\s+into|update\s+\w+\s+set|delete\s+from|for\s+update)\b)",
                                              std::regex::icase);
                if (std::regex_search(readFile(e.path()), write))
                    report.faults.push_back(rel + ": a screen writes to the database");
            }
            if (!isTest && owner != "app" && rel.rfind(owner + "/", 0) == 0) {
                const std::string unitName = (fs::path(rel).parent_path() / stem).generic_string();
                Unit &u = units[unitName];
                u.folder = owner;
                static const std::regex feat(R"(^([^/]+/[^/]+)/)");
                std::smatch fm;
                u.feature = std::regex_search(rel, fm, feat) ? fm[1].str() : owner;
                for (const auto &inc : includesOf(e.path()))
                    if (inc.target.rfind(owner + "/", 0) == 0)
                        u.includes.insert(fs::path(inc.target).replace_extension("").generic_string());
            }
        }
    };
    for (const auto &f : kFolders) {
        checkTree(root / f, f, false);
        checkTree(root / "tests" / f, f, true);
    }
    checkTree(root / "app", "app", false);
    checkTree(root / "bench", "reports", true);

    // Includes between each library's feature folders (its top counts as one), and any
    // circle of units that spans two: a folder is read without the ones that use it.
    for (const auto &[name, u] : units)
        for (const auto &inc : u.includes) {
            auto it = units.find(inc);
            if (it != units.end() && it->second.feature != u.feature)
                ++report.folderEdges[{u.feature, it->second.feature}];
        }
    // Tarjan's strongly connected components over the unit graph.
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    int counter = 0;
    std::function<void(const std::string &)> visit = [&](const std::string &v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack.insert(v);
        for (const auto &w : units[v].includes) {
            if (!units.count(w))
                continue;
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] == index[v]) {
            std::vector<std::string> comp;
            std::string w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack.erase(w);
                comp.push_back(w);
            } while (w != v);
            std::set<std::string> features;
            for (const auto &c : comp)
                features.insert(units[c].feature);
            if (comp.size() > 1 && features.size() > 1) {
                std::string list;
                for (const auto &c : comp)
                    list += " " + c;
                report.faults.push_back("include circle across " + units[comp.front()].folder + "'s folders:" + list);
            }
        }
    };
    std::vector<std::string> names;
    for (const auto &[name, _] : units)
        names.push_back(name);
    for (const auto &n : names)
        if (!index.count(n))
            visit(n);

    // A class's members are defined in one file, but for the named exceptions.
    for (const auto &[cls, files] : memberFiles) {
        if (files.size() < 2 || kSplitOnPurpose.count(cls))
            continue;
        std::string list;
        for (const auto &f : files)
            list += " " + f;
        report.faults.push_back(cls + "'s members are defined in several files:" + list);
    }

    // The folders of one library include each other in one direction: no circle of folders,
    // but for the edges that stay. The assembling units are left out.
    std::map<std::string, std::map<std::string, std::string>> folderGraph; // from -> to -> one include
    for (const auto &[name, u] : units) {
        if (isAssembly(name))
            continue;
        for (const auto &inc : u.includes) {
            auto it = units.find(inc);
            if (it == units.end() || it->second.feature == u.feature)
                continue;
            const std::string &to = it->second.feature;
            const bool stays = std::any_of(rules.edgesThatStay.begin(), rules.edgesThatStay.end(),
                                           [&](const TFolderEdgeThatStays &e) { return e.from == u.feature && e.to == to; });
            if (!stays)
                folderGraph[u.feature].emplace(to, name + " -> " + inc);
        }
    }
    for (const auto &e : rules.edgesThatStay)
        if (!report.folderEdges.count({e.from, e.to}))
            report.faults.push_back(e.from + " no longer includes " + e.to + " (" + e.why
                                    + "): drop the edge from the list that stays");
    std::map<std::string, int> fIndex, fLow;
    std::set<std::string> fOnStack;
    std::vector<std::string> fStack;
    int fCounter = 0;
    std::function<void(const std::string &)> visitFolder = [&](const std::string &v) {
        fIndex[v] = fLow[v] = fCounter++;
        fStack.push_back(v);
        fOnStack.insert(v);
        for (const auto &[w, _] : folderGraph[v]) {
            if (!fIndex.count(w)) {
                visitFolder(w);
                fLow[v] = std::min(fLow[v], fLow[w]);
            } else if (fOnStack.count(w)) {
                fLow[v] = std::min(fLow[v], fIndex[w]);
            }
        }
        if (fLow[v] == fIndex[v]) {
            std::set<std::string> comp;
            std::string w;
            do {
                w = fStack.back();
                fStack.pop_back();
                fOnStack.erase(w);
                comp.insert(w);
            } while (w != v);
            if (comp.size() > 1) {
                std::string list;
                for (const auto &from : comp)
                    for (const auto &[to, example] : folderGraph[from])
                        if (comp.count(to))
                            list += "\n  " + from + " -> " + to + " (" + example + ")";
                const std::string lib = v.substr(0, v.find('/'));
                report.faults.push_back("include circle between " + lib + "'s folders:" + list);
            }
        }
    };
    std::vector<std::string> folders;
    for (const auto &[f, _] : folderGraph)
        folders.push_back(f);
    for (const auto &f : folders)
        if (!fIndex.count(f))
            visitFolder(f);
    return report;
}

// The source tree's own exceptions.
TStructureRules TreeRules()
{
    TStructureRules rules;
    // Core's folders run util, db, widgets, business, dialogs, stock, grid, shell, users
    // from the bottom up, but for the edges below into units that sit above some of their
    // users: the message box (dialogs/uMessageDlg) that business and the base forms show,
    // the data module (shell/udmMain) that owns the connection every screen queries, and
    // the saved grid settings (grid/uFormSettings) that the base form applies; the base
    // forms also reach the main window and its menu. widgets (controls below business,
    // base forms above it) and shell (the data module below the screens, the main window
    // above them) each hold two layers, so parting them moves the data module, the message
    // box and the base forms, included by some 310, 230 and 200 units in every library: a
    // change of its own.
    const std::string box = "the message box dialogs/uMessageDlg";
    const std::string dm = "the data module shell/udmMain";
    rules.edgesThatStay = {
        {"core/business", "core/dialogs", box},
        {"core/widgets", "core/dialogs", box},
        {"core/dialogs", "core/shell", dm},
        {"core/grid", "core/shell", dm + ", the event display shell/uEventDisplay"},
        {"core/widgets", "core/shell", dm + ", the main window shell/ufrmMDIMain and menu shell/uMainMenu"},
        {"core/widgets", "core/grid", "the saved grid settings grid/uFormSettings"},
    };
    return rules;
}

namespace {

fs::path sourceRoot()
{
    const char *dir = std::getenv("ZARN5_SOURCE_DIR");
    if (!dir || !*dir)
        throw std::runtime_error("ZARN5_SOURCE_DIR is not set: run the tests through scripts/test");
    return dir;
}

void writeFile(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const auto &l : lines)
        s += l + "\n";
    return s;
}

} // namespace

TEST(Structure, TheSourceTreeKeepsItsDirection)
{
    const TStructureReport report = CheckStructure(sourceRoot(), TreeRules());
    EXPECT_TRUE(report.faults.empty()) << joined(report.faults);
    // The includes between feature folders, for whoever reorganises them.
    std::ostringstream edges;
    for (const auto &[edge, count] : report.folderEdges)
        edges << edge.first << " -> " << edge.second << ": " << count << "\n";
    RecordProperty("folder_edges", edges.str());
}

TEST(Structure, PlantedFaultsAreFound)
{
    const fs::path root = fs::temp_directory_path() / ("zarn5-structure-" + std::to_string(::getpid()));
    fs::remove_all(root);
    writeFile(root / "platform/CMakeLists.txt", "zarn5_folder_library(platform DEPENDS Qt6::Core)\n");
    writeFile(root / "core/CMakeLists.txt", "zarn5_folder_library(core DEPENDS platform)\n");
    writeFile(root / "setup/CMakeLists.txt", "zarn5_folder_library(setup DEPENDS core)\n");
    writeFile(root / "labels/CMakeLists.txt", "zarn5_folder_library(labels DEPENDS core)\n");
    writeFile(root / "platform/db/conn.cpp", "#include <libpq-fe.h>\n#include \"platform/db/conn.h\"\n");
    writeFile(root / "core/db/uThing.cpp", "#include \"platform/db/conn.h\"\n");
    EXPECT_TRUE(CheckStructure(root).faults.empty()) << joined(CheckStructure(root).faults);

    struct Case {
        const char *file;
        const char *text;
        const char *expected;
    } cases[] = {
        {"platform/os/up.cpp", "#include \"core/db/uThing.h\"\n", "platform does not build on core"},
        {"core/db/up.cpp", "#include \"setup/uX.h\"\n", "core does not build on setup"},
        {"setup/uY.cpp", "#include \"labels/uZ.h\"\n", "setup does not build on labels"},
        {"tests/setup/test_y.cpp", "#include \"labels/uZ.h\"\n", "setup does not build on labels"},
        {"setup/uPq.cpp", "#include <libpq-fe.h>\n", "only platform/ includes libpq-fe.h"},
        {"core/grid/uPrint.cpp", "#include <QPrinter>\n", "only platform/ includes QPrinter"},
        {"labels/uXl.cpp", "#include \"xlsxwriter.h\"\n", "only platform/ includes xlsxwriter.h"},
        {"core/stock/uCStock.cpp", "#include \"core/dialogs/ufrmPick.h\"\n", "a service unit includes the screen"},
        {"setup/uCThing.cpp", "#include \"setup/ufrmThing.h\"\n", "a service unit includes the screen"},
        {"core/db/uA.h", "#include \"core/grid/uB.h\"\n", "include circle across core's folders"},
        {"setup/layout/uA.h", "#include \"setup/bins/uB.h\"\n", "include circle across setup's folders"},
        {"setup/uTop.h", "#include \"setup/bins/uB.h\"\n", "include circle across setup's folders"},
        {"orders/ufrmW.cpp", "const char *sql = \"update ORDERHEADER set STATUSID = 1\";\n", "a screen writes to the database"},
        {"core/dialogs/ufrmW.cpp", "const char *sql = \"INSERT INTO FUNCTION_DURATIONS (UID) VALUES (1)\";\n",
         "a screen writes to the database"},
        {"labels/forms/ufrmW.cpp", "const char *sql = \"delete from ORDERHEADER\";\n", "a screen writes to the database"},
        {"setup/ufrmW.cpp", "const char *sql = \"select 1 from BINS for update\";\n", "a screen writes to the database"},
    };
    writeFile(root / "setup/uCThing.h", "class TCThing {};\n");
    writeFile(root / "core/grid/uB.h", "#include \"core/db/uA.h\"\n");
    // A bins unit includes layout's and the library's top: fine alone, a circle with an
    // include back into bins from either.
    writeFile(root / "setup/bins/uB.h", "#include \"setup/layout/uA.h\"\n#include \"setup/uTop.h\"\n");
    for (const auto &c : cases) {
        writeFile(root / c.file, c.text);
        const auto faults = CheckStructure(root).faults;
        const bool found = std::any_of(faults.begin(), faults.end(),
                                       [&](const std::string &f) { return f.find(c.expected) != std::string::npos; });
        EXPECT_TRUE(found) << c.file << " should give '" << c.expected << "', got:\n" << joined(faults);
        fs::remove(root / c.file);
    }

    // Faults of more than one file, and what the rules let pass.
    auto has = [](const std::vector<std::string> &faults, const std::string &text) {
        return std::any_of(faults.begin(), faults.end(),
                           [&](const std::string &f) { return f.find(text) != std::string::npos; });
    };
    struct Planted {
        std::vector<std::pair<std::string, std::string>> files;
        TStructureRules rules;
        const char *expected; // nullptr: no fault at all
    };
    const std::string defA = "void TThing::A() {}\n";
    const std::string defB = "TThing::~TThing() = default;\nint TThing::B(int x)\n{\n    return x;\n}\n";
    const std::vector<Planted> planted = {
        // One class over two files, whether its own or a nested one.
        {{{"setup/uCThing.cpp", defA}, {"setup/bins/uCThingMore.cpp", defB}}, {}, "TThing's members are defined in several files"},
        {{{"setup/uP.cpp", "void TP::TTab::A() {}\n"}, {"setup/uQ.cpp", "bool TP::TTab::B() const { return true; }\n"}},
         {}, "TP::TTab's members are defined in several files"},
        // A call, a comment or a namespace names no definition; a class in one file is fine.
        {{{"setup/uCThing.cpp", defA + "void Other() { TThing::A(); }\n"},
          {"setup/bins/uCThingMore.cpp", "// TThing::B() is defined elsewhere\nvoid stocktake::Run() {}\n"},
          {"setup/uR.cpp", "void stocktake::Go() {}\n"}},
         {}, nullptr},
        // The named exceptions.
        {{{"core/db/uThingA.cpp", "void TCore::A() {}\n"}, {"core/stock/uThingB.cpp", "void TCore::B() {}\n"}}, {}, nullptr},
        // Two folders including each other with no circle of units: layout -> bins -> layout.
        {{{"setup/layout/uC.cpp", "#include \"setup/bins/uB.h\"\n"}}, {}, "include circle between setup's folders"},
        // Three folders round: core/db -> core/grid -> core/users -> core/db.
        {{{"core/db/uD.cpp", "#include \"core/grid/uB.h\"\n"},
          {"core/grid/uG.h", "#include \"core/users/uW.h\"\n"},
          {"core/users/uW.h", "#include \"core/db/uD.h\"\n"}},
         {}, "core/users -> core/db (core/users/uW -> core/db/uD)"},
        // The library top counts as a folder; its registration belongs to no folder.
        {{{"setup/uTop.cpp", "#include \"setup/bins/uB.h\"\n"}}, {}, "include circle between setup's folders"},
        {{{"setup/uSetupRegistration.cpp", "#include \"setup/bins/uB.h\"\n#include \"setup/layout/uA.h\"\n"},
          {"setup/layout/uA.h", "#include \"setup/uTop.h\"\n"}},
         {}, nullptr},
        // An edge that stays breaks the circle, and is to be dropped once it is gone.
        {{{"setup/layout/uC.cpp", "#include \"setup/bins/uB.h\"\n"}}, {{{"setup/bins", "setup/layout", "why"}}}, nullptr},
        {{}, {{{"setup/bins", "setup/orders", "why"}}}, "setup/bins no longer includes setup/orders"},
    };
    writeFile(root / "setup/layout/uA.h", "");
    ASSERT_TRUE(CheckStructure(root).faults.empty()) << joined(CheckStructure(root).faults);
    for (const auto &p : planted) {
        std::map<std::string, std::string> kept; // files the case overwrites, put back after
        for (const auto &[file, text] : p.files) {
            if (fs::exists(root / file))
                kept[file] = readFile(root / file);
            writeFile(root / file, text);
        }
        const auto faults = CheckStructure(root, p.rules).faults;
        const std::string name = p.files.empty() ? std::string("the bare tree") : p.files.front().first;
        if (p.expected)
            EXPECT_TRUE(has(faults, p.expected)) << name << " should give '" << p.expected << "', got:\n" << joined(faults);
        else
            EXPECT_TRUE(faults.empty()) << name << " should pass, got:\n" << joined(faults);
        for (const auto &[file, text] : p.files)
            fs::remove(root / file);
        for (const auto &[file, text] : kept)
            writeFile(root / file, text);
    }
    fs::remove_all(root);
}
