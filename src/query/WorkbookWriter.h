#pragma once

// Results as an Excel workbook: one worksheet per result ("Result 1", "Result 2", …), the field
// names in bold on the first row, numbers as numbers where a worksheet's number holds them
// exactly, dates as dates. A result longer than a worksheet's 1,048,576 rows goes on over
// further worksheets, never cut. The workbook is written beside its file and takes the file's
// place only when finished, so a failure leaves the old file as it was.

#include "ResultWriter.h"

std::unique_ptr<ResultWriter> makeWorkbookWriter(const QString &fileName);
