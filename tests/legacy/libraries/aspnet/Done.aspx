<%@ Page Language="C#" %>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head runat="server">
<title>Done</title>
<script type="text/javascript" src="report.js"></script>
</head>
<body>
<p>The order is saved.</p>
<script type="text/javascript">step("page", "done, from " + document.referrer.replace(/^.*\//, "").replace(/\?.*$/, ""));</script>
</body>
</html>
