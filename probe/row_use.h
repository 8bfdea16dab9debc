// Where a row goes: the window's list, or cells that a spreadsheet reads (Copy's tab-separated
// text, Save's CSV file). In cells a field that begins with =, +, -, @, a tab or a carriage return
// is written after a ', so that the spreadsheet takes it for text, never for a formula it runs.
// No Windows headers: this builds natively too.
#pragma once

enum class RowUse { Shown, Cells };
