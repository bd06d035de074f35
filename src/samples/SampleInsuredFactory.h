#pragma once

#include "samples/SampleDownloadParts.h"

class QRandomGenerator;

namespace al3 {

// Makes up insureds for the sample downloads: person and business names in
// the four NM layouts (P personal, F family, G general, C commercial),
// addresses, phones, birth dates and tax numbers. Draws only from the
// generator it is given, so a seed gives the same people every time.
class SampleInsuredFactory {
public:
    explicit SampleInsuredFactory(QRandomGenerator &random) : random_(random) {}

    SampleInsured person(const QByteArray &companyId);
    SampleInsured business(const QByteArray &companyId);
    // An insured for a name given by the caller: a business name in the C
    // layout, a person's "FIRST [MIDDLE] LAST" in the P layout.
    SampleInsured named(const QString &name, bool commercial, const QByteArray &companyId);

    // 60-character name fields; every part upper case, cut to its width.
    static QByteArray personalName(QByteArrayView prefix, QByteArrayView first, QByteArrayView middle,
                                   QByteArrayView last, QByteArrayView suffix);
    static QByteArray familyName(QByteArrayView prefix, QByteArrayView firstNames, QByteArrayView last,
                                 QByteArrayView suffix);
    static QByteArray generalName(QByteArrayView lineOne, QByteArrayView lineTwo);
    static QByteArray commercialName(QByteArrayView name);

private:
    const char *pick(const char *const *list, int count);
    template <int N> const char *pick(const char *const (&list)[N]) { return pick(list, N); }
    QByteArray digits(int count, bool nonZeroFirst = true);
    void address(SampleInsured &insured);

    QRandomGenerator &random_;
};

} // namespace al3
