#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace varnu {

// The block scanner of the agent's prose: fenced code, ATX headings, flat lists, quotes,
// pipe tables, rules and paragraphs, line by line. The text inside each block is inline
// Markdown for MarkdownInline. Never fails: every line lands in a block or is a skipped
// blank line. Linear in the text.
struct MarkdownLite {
    struct Block {
        enum class Kind { code, heading, list, quote, table, para, rule };
        Kind kind = Kind::para;
        QString lang;                   // code: the fence's info word, possibly empty
        QString text;                   // code body, heading text, quote, paragraph
        int level = 0;                  // heading: 1 to 6
        bool ordered = false;           // list
        QStringList items;              // list
        QStringList head;               // table
        std::vector<QStringList> rows;  // table; rows may be shorter or longer than the head
        bool operator==(const Block&) const = default;
    };

    static std::vector<Block> blocks(const QString& source);
};

}  // namespace varnu
