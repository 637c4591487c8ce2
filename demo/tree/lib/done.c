/* •ÏŠ·Ï‚İ */
const char* title = "•\\¦";
