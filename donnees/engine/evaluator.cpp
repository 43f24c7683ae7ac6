// Failure reporting of statements: the first message of a statement is the one kept.
#include "evaluator.h"

#include <cstdarg>
#include <cstdio>

int ReportEngineError(EvalContext* context, const char* format, ...) {
    context->failed = 1;
    if (context->error && context->errorSize > 0 && context->error[0] == 0) {
        va_list args;
        va_start(args, format);
        if (vsnprintf(context->error, static_cast<size_t>(context->errorSize), format, args) < 0)
            context->error[0] = 0;
        va_end(args);
        context->error[context->errorSize - 1] = 0;
    }
    return 0;
}
