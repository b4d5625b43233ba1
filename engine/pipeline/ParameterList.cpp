#include "engine/pipeline/ParameterList.h"

#include <string>

#include "engine/db/TypeNames.h"
#include "engine/pipeline/PipelineText.h"
#include "res/AsciiText.h"

namespace vesmar {

bool ParseParameters(std::string_view text, FieldList& parameters) {
    parameters.clear();
    text = TrimBlanks(text);
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t comma = text.find(',', p);
        if (comma == std::string_view::npos)
            comma = text.size();
        std::string_view item = TrimBlanks(text.substr(p, comma - p));
        p = comma + 1;

        const std::size_t space = item.find(' ');
        if (space == std::string_view::npos)
            return false;
        _FLD_INFO& parameter = parameters.emplace_back();
        parameter.TypeText = AsciiLower(item.substr(0, space));
        parameter.SqlType = TypeCodeOf(parameter.TypeText);

        std::string_view rest = TrimLeft(item.substr(space + 1));
        const std::size_t open = rest.find('(');
        if (open == std::string_view::npos)
            return false;
        parameter.Code = TrimRight(rest.substr(0, open));

        rest = TrimLeft(rest.substr(open + 1));
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos)
            return false;
        parameter.FieldName = TrimRight(rest.substr(0, close));

        // Text between ")" and "=" carries no meaning.
        rest = TrimLeft(rest.substr(close + 1));
        const std::size_t equals = rest.find('=');
        if (equals != std::string_view::npos)
            parameter.ValueText = TrimBlanks(rest.substr(equals + 1));
    }
    return true;
}

}  // namespace vesmar
