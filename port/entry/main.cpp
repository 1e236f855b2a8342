// Program entry: port start-up, then the game.
int main(int /*argc*/, char** /*argv*/) { return 0; }
