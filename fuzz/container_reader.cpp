// The dataset container reader: any bytes give a container or a ServerError, and every field of a
// container read converts without fault.
#include "server/DataSetContainer.h"
#include "server/ServerError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const DataSetContainer container =
            DataSetContainer::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        for (qsizetype s = 0; s < container.count(); ++s) {
            const DataSet& set = container.at(s);
            for (qsizetype row = 0; row < set.rowCount(); ++row)
                for (int column = 0; column < set.columnCount(); ++column) {
                    const FieldRef field = set.field(row, column);
                    (void)field.asString();
                    (void)field.asDouble();
                    (void)field.asDateTime();
                    (void)field.value();
                }
        }
    } catch (const ServerError&) {
    }
    return 0;
}
