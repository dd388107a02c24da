// The shape of the source tree: which folder may include which, where the platform's
// headers may appear, and that services never include screens.
#include <gtest/gtest.h>

#include <algorithm>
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

// The checks over one source tree; a test of its own runs them on a planted fault.
struct TStructureReport {
    std::vector<std::string> faults;
    std::map<std::pair<std::string, std::string>, int> folderEdges; // "orders/allocation" -> "orders/records"
};

TStructureReport CheckStructure(const fs::path &root)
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
    return report;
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
    const TStructureReport report = CheckStructure(sourceRoot());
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
    fs::remove_all(root);
}
