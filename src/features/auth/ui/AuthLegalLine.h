#pragma once

#include <QWidget>

namespace varnu {

// "By continuing you agree to our terms and privacy policy." with the two links.
class AuthLegalLine : public QWidget {
    Q_OBJECT
public:
    explicit AuthLegalLine(QWidget* parent = nullptr);
};

// A one-line sentence of plain pieces and links side by side, with no space between them
// (the legal line, the sign-up agreement).
QWidget* makeLinkedLine(const QList<std::pair<QString, QUrl>>& pieces, QFont font,
                        QWidget* parent = nullptr);

}  // namespace varnu
