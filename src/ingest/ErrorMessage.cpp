/*
 * Picks an exception's text by its dynamic type: store errors first, then download-file errors,
 * else what() read as UTF-8.
 */
#include "ingest/ErrorMessage.h"

#include "ingest/DownloadFileError.h"
#include "store/DatabaseError.h"

namespace al3 {

QString ErrorMessage(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DatabaseError *>(&e))
        return db->message();
    if (const auto *file = dynamic_cast<const DownloadFileError *>(&e))
        return file->message();
    return QString::fromUtf8(e.what());
}

} // namespace al3
