/*
 * Wraps help text to a fixed width at the points where CLI11 asks its formatter for a piece of it.
 * Each override fetches its text, runs it through fold_text and hands it back. Subcommand and
 * option descriptions stand beside a column of names, so they get only the width left over, and
 * that column must stay narrower than kWidth.
 */
#include "help_format.h"

#include <sstream>

namespace tools {

std::string fold_text(const std::string& text, std::size_t width) {
    std::string out;
    std::istringstream paragraphs(text);
    std::string paragraph;
    bool first_paragraph = true;
    while (std::getline(paragraphs, paragraph)) {
        if (!first_paragraph) out += '\n';
        first_paragraph = false;
        std::istringstream words(paragraph);
        std::string word;
        std::size_t column = 0;
        while (words >> word) {
            // The 1 is the space before the word. With width 10, "the palette" needs 3 + 1 + 7 =
            // 11 and breaks; with width 11 it stays on one line.
            if (column > 0 && column + 1 + word.size() > width) {
                out += '\n';
                column = 0;
            } else if (column > 0) {
                out += ' ';
                ++column;
            }
            out += word;
            column += word.size();
        }
    }
    return out;
}

std::string FoldingFormatter::make_description(const CLI::App* app) const {
    const std::string desc = app->get_description();
    // fold_text drops a final line break, so one is added here; an empty text stays empty rather
    // than becoming a blank line.
    return desc.empty() ? std::string{} : fold_text(desc, kWidth) + "\n";
}

// CLI11 indents a description's further lines to the column of its first.
std::string FoldingFormatter::make_subcommand(const CLI::App* sub) const {
    std::stringstream out;
    CLI::detail::format_help(out, sub->get_display_name(true),
                             fold_text(sub->get_description(), kWidth - get_column_width()),
                             get_column_width());
    return out.str();
}

std::string FoldingFormatter::make_option_desc(const CLI::Option* opt) const {
    return fold_text(opt->get_description(), kWidth - get_column_width());
}

std::string FoldingFormatter::make_footer(const CLI::App* app) const {
    const std::string footer = app->get_footer();
    return footer.empty() ? std::string{} : fold_text(footer, kWidth) + "\n";
}

} // namespace tools
