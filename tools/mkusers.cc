// orvanta-mkusers: makes a binary user file from its readable form, so that
// sample and test user files are never opaque blobs.
//
//   orvanta-mkusers users.txt SFUSERS.DAT
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/user_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orvanta-mkusers SOURCE.txt SFUSERS.DAT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "orvanta-mkusers: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<orvanta::UserRecord> users;
  std::string error;
  if (!orvanta::ParseUserSource(text.str(), &users, &error)) {
    std::cerr << "orvanta-mkusers: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  for (const auto& user : users) out << orvanta::EncodeUserRecord(user);
  out.close();
  if (!out) {
    std::cerr << "orvanta-mkusers: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
