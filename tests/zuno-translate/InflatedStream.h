#ifndef ZUNO_TESTS_INFLATED_STREAM_H
#define ZUNO_TESTS_INFLATED_STREAM_H

#include <string>

// The inflated data of the first Flate stream that follows "stream\r\n" in
// `pdf`; false when there is none or it does not inflate to its end.
bool InflateFirstStream(const std::string& pdf, std::string& data);

#endif
