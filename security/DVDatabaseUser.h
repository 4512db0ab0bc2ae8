#pragma once
// An earlier record class of a document's user: a name, a password digest, a picture, a group and
// the permissions beyond the group's. Nothing of the program stores users this way (the
// document's users are the UserRecord dictionaries of its "users" list), and nothing stores a
// password through md5(): stored passwords are NSString_Cryptography::passwordDigest().

#include "platform/KTDict.h"

#include <QImage>
#include <QString>
#include <memory>

class DVDatabaseGroup;

class DVDatabaseUser {
public:
    DVDatabaseUser();
    // A record with every field empty; the archive is not read.
    explicit DVDatabaseUser(const QByteArray& archive);

    // Not written: always nothing.
    QByteArray archive() const { return QByteArray(); }

    // Copies of the stored values; nothing (null) for an empty field.
    QString name() const { return name_; }
    QString passwordHash() const { return passwordHash_; }
    QImage image() const { return image_; }
    KTDict extraPermissions() const { return extraPermissions_.deepCopy(); }
    std::shared_ptr<DVDatabaseGroup> group() const { return group_; }

    void setName(const QString& name) { name_ = name; }
    void setImage(const QImage& image) { image_ = image; }
    void setGroup(std::shared_ptr<DVDatabaseGroup> group) { group_ = std::move(group); }
    void setExtraPermissions(const KTDict& permissions) { extraPermissions_ = permissions.deepCopy(); }
    // Forgets the stored digest and keeps nothing: the password itself is not used.
    void setPassword(const QString& password);

    // The SHA-1 digest of the text's ASCII bytes, as the text whose characters are the 20 digest
    // bytes. Nothing (a null text) when the text is not all ASCII or a digest byte has no ASCII
    // reading (is above 127). An answer for an old caller only; never a stored form.
    static QString md5(const QString& text);

protected:
    // For tests and readers of old records.
    void setPasswordHash(const QString& hash) { passwordHash_ = hash; }

private:
    QString name_;
    QString passwordHash_;
    QImage image_;
    std::shared_ptr<DVDatabaseGroup> group_;
    KTDict extraPermissions_;
};
