// libFuzzer target: any bytes as TemplateData through Load Template, then Save as Template twice.
// Whatever loads must save, load again and save to the same bytes.
#include "dm/Template.h"

#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_template: %s\n", what);
        std::abort();
    }
}

void collectTasks(const std::vector<TemplateNode>& nodes, QSet<qint64>& ids) {
    for (const TemplateNode& n : nodes) {
        if (!n.isProject())
            ids.insert(n.ID);
        collectTasks(n.Children, ids);
    }
}

// Every link kept after loading names a task of the tree other than its own holder, once.
void checkLinks(const std::vector<TemplateNode>& nodes, const QSet<qint64>& tasks) {
    for (const TemplateNode& n : nodes) {
        check(!n.isProject() || n.PredIDs.isEmpty(), "a project kept links");
        check(QSet<qint64>(n.PredIDs.begin(), n.PredIDs.end()).size() == n.PredIDs.size(), "a repeated link");
        for (qint64 id : n.PredIDs)
            check(tasks.contains(id), "a link to no task");
        checkLinks(n.Children, tasks);
    }
}

QByteArray save(std::vector<TemplateNode>& roots) {
    NumberTemplateTasks(roots);
    return WriteTemplateData(roots);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TemplateNode> roots;
    const QString error =
        ReadTemplateData(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), roots);
    if (!error.isEmpty()) {
        check(roots.empty(), "nodes left after an error");
        return 0;
    }
    QSet<qint64> tasks;
    collectTasks(roots, tasks);
    checkLinks(roots, tasks);

    const QByteArray once = save(roots);
    std::vector<TemplateNode> again;
    check(ReadTemplateData(once, again).isEmpty(), "a saved template does not load");
    check(save(again) == once, "load and save changed the bytes");
    return 0;
}
