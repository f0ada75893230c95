/*
 * Puts decoded statistics nodes into the window's tree and takes them out again. ShowStatistics
 * first restores the template, so repeated replies replace each other instead of piling up, then
 * inserts the information roots and fills the sample roots by position. The tree owns the items
 * once they are added.
 */
#include "statistics/StatisticsTree.h"

#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <span>

namespace {

constexpr int SampleRoots = 3;

// Latin-1 maps each byte to one character, and the explicit length keeps zero bytes from ending
// the text.
QTreeWidgetItem* MakeItem(const std::string& text) {
    return new QTreeWidgetItem(
        QStringList{QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))});
}

QList<QTreeWidgetItem*> MakeItems(const std::vector<StatNode>& nodes) {
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(nodes.size()));
    for (const StatNode& node : nodes) {
        QTreeWidgetItem* item = MakeItem(node.text);
        item->addChildren(MakeItems(node.children));
        items.append(item);
    }
    return items;
}

// Each child of the root gets its nodes, in the template's order of children.
void FillBlock(QTreeWidgetItem* root, std::span<const std::vector<StatNode>> block) {
    // The shorter side sets the limit, so surplus children stay empty and surplus lists are
    // ignored.
    const int children = std::min(root->childCount(), static_cast<int>(block.size()));
    for (int c = 0; c < children; ++c)
        root->child(c)->addChildren(MakeItems(block[static_cast<std::size_t>(c)]));
}

} // namespace

void RestoreStatisticsTemplate(QTreeWidget* tree) {
    // Information roots stand on top, so removal starts there. A taken item no longer belongs to
    // the tree and has to be deleted here.
    while (tree->topLevelItemCount() > SampleRoots)
        delete tree->takeTopLevelItem(0);
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem* root = tree->topLevelItem(r);
        for (int c = 0; c < root->childCount(); ++c)
            qDeleteAll(root->child(c)->takeChildren());
    }
}

void ShowStatistics(QTreeWidget* tree, const StatisticsNodes& nodes) {
    RestoreStatisticsTemplate(tree);
    if (tree->topLevelItemCount() != SampleRoots)
        return;
    for (std::size_t i = 0; i < nodes.info.size(); ++i)
        tree->insertTopLevelItem(static_cast<int>(i), MakeItem(nodes.info[i]));
    // With five information roots, the sample roots have moved to places 5, 6 and 7.
    const int first = static_cast<int>(nodes.info.size());
    FillBlock(tree->topLevelItem(first), nodes.block10000);
    FillBlock(tree->topLevelItem(first + 1), nodes.block500);
    FillBlock(tree->topLevelItem(first + 2), nodes.block50);
}
