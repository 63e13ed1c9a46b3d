#pragma once
// Scheme and host of the services that the listers read. The album service and the forum are
// asked over https (their requests carry the logins); the forum's picture addresses keep the
// scheme the forum's own pages give them.

#include <QString>

inline QString XiangceHost() {
    return QStringLiteral("https://xiangce.baidu.com");
}
inline QString TiebaHost() {
    return QStringLiteral("https://tieba.baidu.com");
}
inline QString TiebaPictureHost() {
    return QStringLiteral("http://imgsrc.baidu.com");
}
