#pragma once

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace varnu {

class ThemedLabel;

// The page kits' titled block: a header row (the title at 11 pt in textFaint, its case as
// given, an optional trailing view at the trailing edge), the note when there is one, then
// the content, the kit's spacing apart.
class KitSection : public QWidget {
    Q_OBJECT
public:
    struct Look {
        const char* objectName;  // the block; its parts add "Title" and "Note"
        int rowSpacing;
        int headerSpacing;
        // Room kept between the title and the trailing view beyond the header spacing.
        std::optional<int> minTitleGap;
        Qt::Alignment titleAlign;
        Qt::Alignment trailingAlign;
    };

    void addWidget(QWidget* child);
    void addLayout(QLayout* layout);
    ThemedLabel* titleLabel() const { return m_title; }
    QWidget* noteLabel() const { return m_note; }
    QVBoxLayout* content() const { return m_content; }

protected:
    KitSection(const Look& look, const QString& title, std::optional<QString> note,
               QWidget* content, QWidget* trailing, QWidget* parent);

private:
    ThemedLabel* m_title;
    QWidget* m_note = nullptr;
    QVBoxLayout* m_content;
};

}  // namespace varnu
