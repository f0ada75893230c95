/*
 * Holds the expected texts of the statistics tree and flattens both that template and a live tree
 * widget into the same list of lines. A test can then compare the two lists directly, and a
 * difference points to one node. TreeLines walks the widget through AddLines, while TemplateLines
 * walks the constant table, so the indent and the order must stay the same in both.
 */
#include "tests/support/StatisticsTemplate.h"

#include <QTreeWidget>

const std::vector<TemplateRoot>& StatisticsTemplate() {
    static const std::vector<TemplateRoot> roots{
        {"Samples based on 10000 inserted bills",
         {"Number of inserted bills",
          "Number of accepted bills",
          "Number of rejected bills by optical test",
          "Number of rejected bills by magnetic test",
          "Number of rejected bills by capacitance test",
          "Number of unrecognized bills",
          "Number of rejected bills by length error",
          "Number of Magnetic channel failures",
          "Number of Optical channel failures",
          "Number of Transport mech failures",
          "Number of Stacking mech failures",
          "Number of Aligning mech failures",
          "Number of jams in cassette",
          "Number of jams at entrance sensor",
          "Number of jams at both entrance and aligning sensors",
          "Number of jams at aligning sensor",
          "Number of jams at both aligning and optical sensors",
          "Number of jams at optical sensor",
          "Number of jams at both optical and exit sensors",
          "Number of jams at exit sensor"}},
        {"Samples based on 500 inserted bills",
         {"Number of accepted bills", "Number of rejected bills by verification",
          "Total number of rejected bills by optical test",
          "Total number of rejected bills by magnetic test",
          "Total number of rejected bills by capacitance test", "Number of jams at bezel",
          "Number of jams at transport path", "Total number of jams"}},
        {"Samples based on 50 inserted bills", {"Total number of jams"}},
    };
    return roots;
}

namespace {

// Adds the node before its children, which gives the top-down order. The indent grows by two
// blanks per level: a root at depth 0 has none, its child has two, a grandchild four. Only the
// text of column 0 is taken.
void AddLines(const QTreeWidgetItem* item, int depth, std::vector<std::string>& lines) {
    lines.push_back(std::string(2 * depth, ' ') + item->text(0).toLatin1().toStdString());
    for (int i = 0; i < item->childCount(); ++i)
        AddLines(item->child(i), depth + 1, lines);
}

} // namespace

std::vector<std::string> TreeLines(const QTreeWidget* tree) {
    std::vector<std::string> lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        AddLines(tree->topLevelItem(i), 0, lines);
    return lines;
}

// The template has just two levels, so a fixed indent of two blanks matches depth 1 in AddLines.
// The result has 32 lines: 3 roots with 20, 8 and 1 children.
std::vector<std::string> TemplateLines() {
    std::vector<std::string> lines;
    for (const TemplateRoot& root : StatisticsTemplate()) {
        lines.push_back(root.text);
        for (const std::string& child : root.children)
            lines.push_back("  " + child);
    }
    return lines;
}
