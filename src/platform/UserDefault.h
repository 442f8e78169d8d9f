#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace varnu {

// One stored user default: the key it lives under, its type and the value it has while
// nothing usable is stored. Every default is declared once, in UserDefaults.h, and read
// and written only through its declaration, so a key never drifts from its type.
template <typename T>
struct UserDefault {
    const char* key;
    T fallback;

    // The stored value when there is one of the declared type, else none. A value of
    // another type (a number where a string belongs, a hand-edited file) is left in place
    // and reads as absent.
    std::optional<T> stored(const QSettings& settings) const {
        return decode(settings.value(QLatin1String(key)));
    }
    T read(const QSettings& settings) const { return stored(settings).value_or(fallback); }
    void write(QSettings& settings, const T& value) const {
        settings.setValue(QLatin1String(key), QVariant::fromValue(value));
    }
    void remove(QSettings& settings) const { settings.remove(QLatin1String(key)); }

    static std::optional<T> decode(const QVariant& value);
};

template <>
inline std::optional<QString> UserDefault<QString>::decode(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The ini backend stores booleans as text; anything QVariant reads as a boolean counts.
template <>
inline std::optional<bool> UserDefault<bool>::decode(const QVariant& value) {
    if (!value.isValid() || !value.canConvert<bool>())
        return std::nullopt;
    return value.toBool();
}

// The ini backend reads a one-element list back as a plain string; both mean a list. A
// list holding anything but strings reads as absent.
template <>
inline std::optional<QStringList> UserDefault<QStringList>::decode(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString)
        return QStringList{value.toString()};
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            items << item.toString();
        }
        return items;
    }
    return std::nullopt;
}

template <>
inline std::optional<QByteArray> UserDefault<QByteArray>::decode(const QVariant& value) {
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

// A family of stored user defaults, one per member (a user id, say): the key is the
// prefix followed by the member. Read and written as UserDefault is.
template <typename T>
struct UserDefaultFamily {
    const char* prefix;
    T fallback;

    QString key(const QString& member) const { return QLatin1String(prefix) + member; }
    std::optional<T> stored(const QSettings& settings, const QString& member) const {
        return UserDefault<T>::decode(settings.value(key(member)));
    }
    T read(const QSettings& settings, const QString& member) const {
        return stored(settings, member).value_or(fallback);
    }
    void write(QSettings& settings, const QString& member, const T& value) const {
        settings.setValue(key(member), QVariant::fromValue(value));
    }
};

}  // namespace varnu
