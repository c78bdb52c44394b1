// Temporary stand-ins for routines not written yet, so every part links while the parts
// are built side by side. Each is weak: the real definition always wins. This library
// goes away once every part exists.
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include "common/file_access.h"
#include "common/market_file.h"
#include "common/player_file.h"
#include "common/time_controls_file.h"
#include "common/default_market.h"
#include "common/dates.h"
#include "door/opendoor.h"
#include "market/terminal/terminal.h"
#include "market/session/session.h"
#include "market/screens/frame.h"
#include "market/trading/trading.h"
#include "market/screens/company_profile.h"
#include "market/screens/player_profile.h"
#include "market/help/help.h"
#include "market/editor/editor.h"
#include "market/simulation/daily_update.h"
#include "market/session/main_loop.h"
#include "timectl/compile.h"
// Names the routine and ends the process, so a call that lands on a stub cannot go on with a
// made-up result. Because of [[noreturn]], the stubs below that return int, char * or std::string
// need no return statement: control does not come back to them. It is static, so it stays private
// to this file and takes no part in the choice between weak and strong symbols.
[[noreturn]] static void vtx_missing(const char *name) {
    // stderr is unbuffered by default, so the name is out before abort, which does not promise to
    // flush stdio streams.
    std::fprintf(stderr, "not built yet: %s\n", name);
    // abort ends the process by SIGABRT, not by a normal exit. A body given to run_in_child that
    // hits a stub therefore yields -1, which cannot be confused with a returned value of 0 to 255.
    std::abort();
}
// A strong definition of the same symbol replaces a weak one without a duplicate definition error.
// C++ builds the parameter types into the symbol, so a stub has to keep the exact parameter types
// of the routine it stands for; with other types it would be a separate overload and no longer
// answer calls made through the header's declaration. Parameter names are not part of the symbol
// and may differ.
__attribute__((weak)) void file_init(FileHandle *handle, const char *path) { vtx_missing("file_init"); }
// hold_in_child calls file_init before file_open, so with both stubs linked the child aborts in
// file_init before it sends its answer byte. The parent then reads end of file from the pipe and
// reports holding as false.
__attribute__((weak)) int file_open(FileHandle *handle, int mode, int binary, int create) { vtx_missing("file_open"); }
__attribute__((weak)) void file_close(FileHandle *handle) { vtx_missing("file_close"); }
// In a test that calls it directly, a stub takes down the whole test process instead of failing a
// single EXPECT, so the tests after it do not run either.
__attribute__((weak)) int file_tell(int fd) { vtx_missing("file_tell"); }
__attribute__((weak)) int isdir(const char *path) { vtx_missing("isdir"); }
__attribute__((weak)) char *upper_case(char *text) { vtx_missing("upper_case"); }
__attribute__((weak)) int read_int32(int fd, int32_t *destination) { vtx_missing("read_int32"); }
__attribute__((weak)) int read_int16(int fd, int16_t *destination) { vtx_missing("read_int16"); }
__attribute__((weak)) int write_int32(int fd, const int32_t *source) { vtx_missing("write_int32"); }
__attribute__((weak)) int write_int16(int fd, const int16_t *source) { vtx_missing("write_int16"); }
__attribute__((weak)) int read_company(int fd, Company *company) { vtx_missing("read_company"); }
__attribute__((weak)) int write_company(int fd, const Company *company) { vtx_missing("write_company"); }
__attribute__((weak)) int read_market(int fd, Market *image) { vtx_missing("read_market"); }
__attribute__((weak)) int write_market(int fd, const Market *image) { vtx_missing("write_market"); }
// stored_market takes a 0 from this routine as success and then copies the global market. A stub
// that returned 0 would pass off the market already in memory as the one on disk.
__attribute__((weak)) int read_stock_data() { vtx_missing("read_stock_data"); }
__attribute__((weak)) int write_stock_data() { vtx_missing("write_stock_data"); }
__attribute__((weak)) int read_holding(int fd, Holding *holding) { vtx_missing("read_holding"); }
__attribute__((weak)) int write_holding(int fd, const Holding *holding) { vtx_missing("write_holding"); }
// read_players gets here only once market.plr has been opened; when the file is absent it returns
// an empty list and the stub is not reached.
__attribute__((weak)) int read_player(int fd, Player *player) { vtx_missing("read_player"); }
// write_players truncates market.plr before its first call here, so a run that stops in this stub
// leaves an empty file behind. With an empty player list the stub is not called at all.
__attribute__((weak)) int write_player(int fd, const Player *player) { vtx_missing("write_player"); }
// The four time-controls routines have strong definitions with the same parameter types in
// common/time_controls_file.cpp, and those are used wherever that object is linked in.
__attribute__((weak)) int read_time_period(int fd, TimePeriod *period) { vtx_missing("read_time_period"); }
__attribute__((weak)) int write_time_period(int fd, const TimePeriod *period) { vtx_missing("write_time_period"); }
// A return of 0 is a real result here: it is what an empty file gives. A stub that returned it
// would look like a working read that found nothing.
__attribute__((weak)) int read_time_controls(int fd, TimeControls *controls) { vtx_missing("read_time_controls"); }
__attribute__((weak)) int write_time_controls(int fd, const TimeControls *controls) { vtx_missing("write_time_controls"); }
__attribute__((weak)) int set_default_market() { vtx_missing("set_default_market"); }
__attribute__((weak)) int set_default_company(int index) { vtx_missing("set_default_company"); }
__attribute__((weak)) int time_of_day() { vtx_missing("time_of_day"); }
// Nothing is written to out before the abort, and no pointer is handed back.
__attribute__((weak)) char *today_string(char *out) { vtx_missing("today_string"); }
__attribute__((weak)) int date_day_number(const char *date) { vtx_missing("date_day_number"); }
// The void stubs abort as well, although they could simply return. Doing nothing would let the
// caller carry on as if the work had been done, and the gap would surface far from its cause.
__attribute__((weak)) void od_init() { vtx_missing("od_init"); }
__attribute__((weak)) void od_disp_emu(const char *text, int remote_echo) { vtx_missing("od_disp_emu"); }
__attribute__((weak)) void od_clr_scr() { vtx_missing("od_clr_scr"); }
__attribute__((weak)) void od_clr_line() { vtx_missing("od_clr_line"); }
__attribute__((weak)) void od_set_cursor(int row, int column) { vtx_missing("od_set_cursor"); }
__attribute__((weak)) int od_get_key(int wait) { vtx_missing("od_get_key"); }
__attribute__((weak)) int od_get_input(DoorInputEvent *event, int32_t timeout_ms, int flags) { vtx_missing("od_get_input"); }
__attribute__((weak)) void od_input_str(char *buffer, int max_length, unsigned char min_char, unsigned char max_char) { vtx_missing("od_input_str"); }
__attribute__((weak)) int od_carrier() { vtx_missing("od_carrier"); }
__attribute__((weak)) void od_page() { vtx_missing("od_page"); }
__attribute__((weak)) void od_sleep(int32_t milliseconds) { vtx_missing("od_sleep"); }
__attribute__((weak)) void od_exit_session() { vtx_missing("od_exit_session"); }
// The ellipsis is part of the function's type and has to stay. The extra arguments are not read,
// so no va_list is needed, and the message shows the routine's name, not the text the caller
// wanted to print.
__attribute__((weak)) int put_text(const char *format, ...) { vtx_missing("put_text"); }
__attribute__((weak)) void put_char(char c) { vtx_missing("put_char"); }
__attribute__((weak)) void erase_chars(int n) { vtx_missing("erase_chars"); }
__attribute__((weak)) void clear_screen() { vtx_missing("clear_screen"); }
__attribute__((weak)) void clear_line() { vtx_missing("clear_line"); }
// The column comes first here, while od_set_cursor takes the row first. Both take two ints, so
// neither compiler nor linker notices swapped arguments; keep each order as its header has it.
__attribute__((weak)) void set_cursor(int column, int row) { vtx_missing("set_cursor"); }
__attribute__((weak)) void sleep_seconds(int n) { vtx_missing("sleep_seconds"); }
__attribute__((weak)) int door_page() { vtx_missing("door_page"); }
__attribute__((weak)) int get_menu_key() { vtx_missing("get_menu_key"); }
__attribute__((weak)) int get_key() { vtx_missing("get_key"); }
__attribute__((weak)) int key_waiting() { vtx_missing("key_waiting"); }
__attribute__((weak)) void input_line(char *buffer) { vtx_missing("input_line"); }
__attribute__((weak)) void input_field(char *buffer) { vtx_missing("input_field"); }
__attribute__((weak)) int door_start(int node, const char *directory, const char *handle) { vtx_missing("door_start"); }
__attribute__((weak)) int is_remote() { vtx_missing("is_remote"); }
__attribute__((weak)) void note_session_start() { vtx_missing("note_session_start"); }
__attribute__((weak)) void mkinit(int argc, char **argv) { vtx_missing("mkinit"); }
// The status is dropped: the process ends by signal, so whoever waits for it does not see the exit
// code the caller asked for.
__attribute__((weak)) void end_session(int status) { vtx_missing("end_session"); }
__attribute__((weak)) void set_default_config() { vtx_missing("set_default_config"); }
__attribute__((weak)) int read_config_data() { vtx_missing("read_config_data"); }
__attribute__((weak)) int report_error(int show, const char *format, ...) { vtx_missing("report_error"); }
__attribute__((weak)) int names_equal(const char *a, const char *b) { vtx_missing("names_equal"); }
__attribute__((weak)) void show_title_banner() { vtx_missing("show_title_banner"); }
__attribute__((weak)) void show_section_bar(const char *title, int row) { vtx_missing("show_section_bar"); }
__attribute__((weak)) void show_market_table() { vtx_missing("show_market_table"); }
__attribute__((weak)) void show_market_row(int company) { vtx_missing("show_market_row"); }
__attribute__((weak)) void show_short_column() { vtx_missing("show_short_column"); }
__attribute__((weak)) void show_common_column() { vtx_missing("show_common_column"); }
// long and int are different types in the symbol even on platforms where they have the same width,
// so count cannot be changed to int here alone.
__attribute__((weak)) void update_count_cell(int company, int cell, long count) { vtx_missing("update_count_cell"); }
__attribute__((weak)) void show_main_menu() { vtx_missing("show_main_menu"); }
__attribute__((weak)) void show_graphics_menu() { vtx_missing("show_graphics_menu"); }
__attribute__((weak)) void show_help_menu() { vtx_missing("show_help_menu"); }
__attribute__((weak)) void show_trading_menu() { vtx_missing("show_trading_menu"); }
__attribute__((weak)) void show_trading_help_menu() { vtx_missing("show_trading_help_menu"); }
__attribute__((weak)) void show_stock_type_menu() { vtx_missing("show_stock_type_menu"); }
__attribute__((weak)) void show_messages_bar() { vtx_missing("show_messages_bar"); }
__attribute__((weak)) void show_cash_line() { vtx_missing("show_cash_line"); }
__attribute__((weak)) void show_prompt(const char *text) { vtx_missing("show_prompt"); }
__attribute__((weak)) void show_error(const char *text) { vtx_missing("show_error"); }
__attribute__((weak)) void wait_for_enter() { vtx_missing("wait_for_enter"); }
__attribute__((weak)) int ask_yes_no(const char *question, int default_answer) { vtx_missing("ask_yes_no"); }
__attribute__((weak)) void mark_menu_item(int bright, int column, int row) { vtx_missing("mark_menu_item"); }
__attribute__((weak)) void clear_menu_mark(int column, int row) { vtx_missing("clear_menu_mark"); }
__attribute__((weak)) void mark_company(int bright, int column, int row) { vtx_missing("mark_company"); }
__attribute__((weak)) void clear_company_mark(int column, int row) { vtx_missing("clear_company_mark"); }
__attribute__((weak)) void clear_company_arrow() { vtx_missing("clear_company_arrow"); }
__attribute__((weak)) int check_input_event(const char *line) { vtx_missing("check_input_event"); }
__attribute__((weak)) int report_session_event(int code) { vtx_missing("report_session_event"); }
// The type of the accept callback counts in the symbol like that of any other parameter. The
// callback itself is not run before the abort.
__attribute__((weak)) int run_menu(const MenuSpec *menu, int start, int (*accept)(int key)) { vtx_missing("run_menu"); }
__attribute__((weak)) int graphics_menu() { vtx_missing("graphics_menu"); }
__attribute__((weak)) void trading_menu() { vtx_missing("trading_menu"); }
__attribute__((weak)) int select_company(int from_trading) { vtx_missing("select_company"); }
__attribute__((weak)) int select_stock_type() { vtx_missing("select_stock_type"); }
__attribute__((weak)) int page_sysop() { vtx_missing("page_sysop"); }
__attribute__((weak)) void trade(int kind) { vtx_missing("trade"); }
__attribute__((weak)) int broker_report() { vtx_missing("broker_report"); }
__attribute__((weak)) void show_price_changes() { vtx_missing("show_price_changes"); }
__attribute__((weak)) int margin_calls() { vtx_missing("margin_calls"); }
__attribute__((weak)) void company_profile() { vtx_missing("company_profile"); }
__attribute__((weak)) void show_company_profile(int company) { vtx_missing("show_company_profile"); }
__attribute__((weak)) void show_company_history(int company) { vtx_missing("show_company_history"); }
__attribute__((weak)) void show_price_graph(int kind, int company) { vtx_missing("show_price_graph"); }
__attribute__((weak)) void show_trend_line(int company) { vtx_missing("show_trend_line"); }
__attribute__((weak)) void show_player_profile(int company) { vtx_missing("show_player_profile"); }
__attribute__((weak)) void show_player_holdings(int company) { vtx_missing("show_player_holdings"); }
__attribute__((weak)) void help_menu() { vtx_missing("help_menu"); }
__attribute__((weak)) void trading_help_menu() { vtx_missing("trading_help_menu"); }
__attribute__((weak)) void show_help_page(const HelpPage *page) { vtx_missing("show_help_page"); }
__attribute__((weak)) void editor_main() { vtx_missing("editor_main"); }
__attribute__((weak)) int update_market(bool move_prices) { vtx_missing("update_market"); }
__attribute__((weak)) int drift(int value, int low, int mid_low, int mid_high, int high) { vtx_missing("drift"); }
// Both program entry points carry names of their own instead of main, so a single library can hold
// the two without a clash.
__attribute__((weak)) int market_main(int argc, char **argv) { vtx_missing("market_main"); }
__attribute__((weak)) int timectl_main(int argc, char **argv) { vtx_missing("timectl_main"); }
#include "door/door_test_io.h"
// The two overloads of door_test_begin are separate symbols, so each needs its own stub. Both
// print the same name, so the message alone does not tell which one was called.
__attribute__((weak)) void door_test_begin(const char *keys, size_t length) { vtx_missing("door_test_begin"); }
__attribute__((weak)) void door_test_begin(const std::string &keys) { vtx_missing("door_test_begin"); }
__attribute__((weak)) void door_test_type(const std::string &keys) { vtx_missing("door_test_type"); }
// No string is built for the caller, since control does not return from vtx_missing.
__attribute__((weak)) std::string door_test_output() { vtx_missing("door_test_output"); }
__attribute__((weak)) void door_test_clear_output() { vtx_missing("door_test_clear_output"); }
__attribute__((weak)) long door_test_slept_ms() { vtx_missing("door_test_slept_ms"); }
__attribute__((weak)) void door_test_end() { vtx_missing("door_test_end"); }
