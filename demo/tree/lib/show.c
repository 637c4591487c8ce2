#include <stdio.h>

int main(void)
{
    puts("ソースを表示します");
    return 0;
}
