((protocol) => {
/* script */
})(/* protocol */);
