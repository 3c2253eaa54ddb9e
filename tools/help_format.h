// game15's --help as a terminal of 80 columns shows it: CLI11's own layout
// (which help2man reads for the man page), with every description folded at
// word boundaries so that no line passes column 79.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace tools {

// `text` folded at spaces into lines of at most `width` characters (a word
// longer than that stands alone); its own line breaks are kept.
std::string fold_text(const std::string& text, std::size_t width);

class FoldingFormatter : public CLI::Formatter {
  public:
    static constexpr std::size_t kWidth = 79;

    std::string make_description(const CLI::App* app) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_option_desc(const CLI::Option* opt) const override;
    std::string make_footer(const CLI::App* app) const override;
};

} // namespace tools
